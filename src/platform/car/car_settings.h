#pragma once

#include <string>
#include <vector>

namespace siren {

enum class DriveType { RearWheels, FrontWheels, AllWheels };

/// A point of the engine's full-throttle torque curve.
struct TorquePoint {
    float rpm = 0.0f;    ///< revolutions per minute
    float torque = 0.0f; ///< N·m
};

/// Tunables of a drivable car. The defaults are a 1500 kg sedan (four wheels, rear-wheel drive).
/// The wheels' own tunables (radius, suspension, grip) are on their WheelColliders.
struct CarSettings {
    // Engine
    float idle_rpm = 800.0f;
    float redline_rpm = 6200.0f;    ///< no torque at or above this (the limiter)
    float engine_inertia = 0.25f;   ///< kg·m², how fast the free engine revs up
    float engine_friction = 1.5f;   ///< 1/s, how fast the free engine slows down
    float stopped_rpm_decay = 2.0f; ///< 1/s, how fast a stopped engine spins down
    /// Full-throttle torque by rpm, rising rpm; linear in between, flat outside.
    std::vector<TorquePoint> torque_curve{{800.0f, 220.0f},  {2000.0f, 300.0f}, {3200.0f, 350.0f},
                                          {4400.0f, 380.0f}, {5500.0f, 350.0f}, {6200.0f, 300.0f}};
    // Gearbox (automatic)
    std::vector<float> gear_ratios{3.5f, 2.2f, 1.5f, 1.1f, 0.85f}; ///< forward gears, first to top
    float reverse_ratio = 3.2f; ///< magnitude of the reverse gear ratio
    float final_drive = 3.42f;
    float efficiency = 0.9f; ///< 0..1, share of the engine torque that reaches the wheels
    float shift_up_rpm = 5800.0f;
    float shift_down_rpm = 2200.0f;
    float shift_time = 0.3f;         ///< seconds with the clutch open during a shift
    float clutch_engage_time = 0.2f; ///< seconds for the clutch to close again after a shift
    float reverse_delay = 0.3f; ///< seconds of brake at a standstill before reverse is selected
    DriveType drive = DriveType::RearWheels;
    // Brakes
    float brake_torque = 1020.0f;     ///< N·m per wheel at full brake (about 0.8 g for the sedan)
    float handbrake_torque = 3000.0f; ///< N·m per rear wheel
    float handbrake_grip = 0.5f;      ///< rear tyre grip multiplier while the handbrake is on
    float rolling_torque = 25.0f;     ///< N·m per wheel of rolling resistance when coasting
    // Steering
    float max_steer_angle = 34.4f;       ///< degrees at a standstill
    float high_speed_steer_angle = 6.9f; ///< degrees at steer_limit_speed and faster
    float steer_limit_speed = 40.0f;     ///< m/s
    float steer_rate = 200.0f;           ///< degrees per second the wheels turn at most
    // Speed
    float top_speed_kmh = 160.0f; ///< drive fades out over the last 5 km/h
    float reverse_top_speed_kmh = 35.0f;
    float air_drag = 0.45f; ///< N per (m/s)², opposing the motion
    // Wheel visuals (the pivot under each wheel collider's object carries the wheel model)
    std::string wheel_pivot_name = "Pivot";
    bool visual_steer = true; ///< turn the pivot with the steer angle
    bool visual_spin = true;  ///< roll the pivot with the wheel
};

} // namespace siren

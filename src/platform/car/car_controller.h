#pragma once
// A drivable car: engine, automatic gearbox, brakes and steering on top of the Rigidbody on its
// object and the WheelColliders below it.
//
// Each physics step (on_fixed_update, before the world step) the car reads the DriveInput last
// given by set_input(), updates steering, gearbox and engine, and sets the wheels' steer angle,
// motor torque and brake torque. After every frame (on_late_update) it poses each wheel's visual
// pivot (a child object of the wheel collider's object, named CarSettings::wheel_pivot_name and
// created when missing) from the wheel's suspension, steer angle, camber and spin; the wheel
// model sits under that pivot. Camber is visual only; the physical axle never tilts.
//
// Wheels are found below the car the first time they are needed: front-left, front-right,
// rear-left and rear-right by their position relative to the car (+X right, +Z forward).

#include "platform/car/car_settings.h"
#include "platform/car/drive_input.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

#include <vector>

namespace siren {

class GameObject;
class Rigidbody;
class Transform;
class WheelCollider;

enum class WheelPosition { FrontLeft = 0, FrontRight = 1, RearLeft = 2, RearRight = 3 };

class CarController final : public Behaviour {
public:
    const CarSettings& settings() const { return m_settings; }
    /// Replaces the tunables; an empty gear list keeps the current gears (with an error line).
    void set_settings(CarSettings settings);

    // --- engine ------------------------------------------------------------------------------
    bool is_engine_running() const { return m_running; }
    /// Starts the engine (at idle). A stopped engine gives no torque and spins down.
    void start_engine();
    void stop_engine();
    float engine_rpm() const { return m_rpm; }
    /// Engine torque of the last step (N·m).
    float engine_torque() const { return m_engine_torque; }

    // --- gearbox -----------------------------------------------------------------------------
    /// -1 reverse, 0 neutral, 1.. forward gears.
    int gear() const { return m_gear; }
    int gear_count() const { return static_cast<int>(m_settings.gear_ratios.size()); }
    bool is_shifting() const { return m_shifting; }
    /// 0 (open) .. 1 (closed).
    float clutch() const { return m_clutch; }

    // --- driver ------------------------------------------------------------------------------
    /// The driver's input, used from the next physics step on and kept until replaced. Values are
    /// clamped (throttle and brake 0..1, steer -1..1); non-finite values read as 0.
    void set_input(const DriveInput& input);
    const DriveInput& input() const { return m_input; }
    /// The input the car drove with in its last physics step (none while not controllable).
    const DriveInput& applied_input() const { return m_applied; }
    float steer_input() const { return m_input.steer; }
    /// A car that is not controllable ignores its input (as if nothing were pressed).
    bool is_controllable() const { return m_controllable; }
    void set_controllable(bool controllable) { m_controllable = controllable; }
    /// When set, the car makes itself the scene manager's active player car when enabled.
    bool registers_as_player() const { return m_register_as_player; }
    void set_registers_as_player(bool value) { m_register_as_player = value; }

    // --- state -------------------------------------------------------------------------------
    /// Speed over ground in km/h (never negative).
    float speed_kmh() const { return m_speed * 3.6f; }
    /// Speed along the car's forward axis (m/s), negative when rolling backward.
    float forward_speed() const { return m_forward_speed; }
    /// Current steer angle of the front wheels (degrees, positive right).
    float steer_angle() const { return m_steer; }
    Rigidbody* rigidbody() const;

    // --- wheels ------------------------------------------------------------------------------
    /// All wheel colliders: front-left, front-right, rear-left, rear-right, then any others.
    /// Pointers stay valid until a wheel is destroyed; the list is rebuilt then.
    const std::vector<WheelCollider*>& wheels();
    /// The wheel at a corner, or nullptr when the car has none there.
    WheelCollider* wheel(WheelPosition position);
    /// The visual pivot of wheels()[index] (created on first use), or nullptr for a bad index.
    GameObject* wheel_pivot(std::size_t index);
    bool is_front_wheel(std::size_t index);
    bool is_left_wheel(std::size_t index);
    /// Finds the wheels again (after wheels were added or moved).
    void refresh_wheels() { m_wheels_dirty = true; }

    // --- tuning ------------------------------------------------------------------------------
    /// Visual camber of the front or rear wheels in degrees (negative: tops lean inward),
    /// mirrored left and right.
    float front_camber() const { return m_front_camber; }
    float rear_camber() const { return m_rear_camber; }
    void set_front_camber(float degrees);
    void set_rear_camber(float degrees);
    /// Sets the suspension distance (metres, >= 0) of the front or rear wheel colliders.
    void set_front_suspension_distance(float metres);
    void set_rear_suspension_distance(float metres);

    void on_enable() override;
    void on_fixed_update() override;
    void on_late_update() override;

private:
    struct WheelInfo {
        Ref<WheelCollider> collider;
        Ref<GameObject> pivot;
        bool front = false;
        bool left = false;
        bool driven = false;
    };
    void ensure_wheels();
    float torque_at(float rpm) const;
    float gear_ratio(int gear) const;
    void start_shift(int gear);
    void update_gearbox(float gas, float brake, float dt);
    void update_engine(float gas, float dt);

    CarSettings m_settings;
    DriveInput m_input;
    DriveInput m_applied;
    bool m_controllable = true;
    bool m_register_as_player = false;
    bool m_running = true;
    float m_rpm = 800.0f;
    float m_engine_torque = 0.0f;
    float m_wheel_torque = 0.0f; // total drive torque at the driven wheels (N·m)
    int m_gear = 0;
    int m_target_gear = 0;
    bool m_shifting = false;
    float m_shift_timer = 0.0f;
    float m_clutch = 1.0f;
    float m_reverse_hold = 0.0f;
    float m_speed = 0.0f;
    float m_forward_speed = 0.0f;
    float m_steer = 0.0f;
    float m_front_camber = 0.0f;
    float m_rear_camber = 0.0f;
    bool m_wheels_dirty = true;
    std::vector<WheelInfo> m_wheel_info;
    std::vector<WheelCollider*> m_wheels;
    WheelCollider* m_corners[4] = {nullptr, nullptr, nullptr, nullptr};
};

} // namespace siren

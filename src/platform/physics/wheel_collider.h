#pragma once
// A wheel: a ray-cast suspension on the Rigidbody above it, with a motor, a brake and steering.
//
// The wheel hangs from its own object's position (plus `center`) along the object's down axis and
// rolls along its forward axis. It is not part of the body's compound shape and raises no contact
// events. Inputs (steer angle, motor and brake torque) take effect at the next physics step;
// readings (rpm, grounded, suspension length) are those of the last step.
// Units: metres, newtons, N·m, degrees; a positive steer angle turns the wheel to the right.

#include "platform/physics/collider.h"

namespace siren {

/// Tunables of one wheel. The defaults suit a 1500 kg car with four wheels.
struct WheelColliderSettings {
    float radius = 0.34f;              ///< metres
    float suspension_distance = 0.30f; ///< rest length of the suspension (metres)
    float max_travel = 0.20f; ///< compression and extension allowed around the rest length (metres)
    float spring = 33000.0f;  ///< spring rate (N/m)
    float damper_compression = 2400.0f;    ///< damping while compressing (N·s/m)
    float damper_relaxation = 3900.0f;     ///< damping while extending (N·s/m)
    float max_suspension_force = 30000.0f; ///< cap of the suspension force (N)
    float friction_slip = 2.2f;  ///< tyre grip: the most the tyre pushes, in units of its load
    float roll_influence = 0.1f; ///< 0..1: how much the side force rolls the body
};

/// Ground contact of a wheel in the last step.
struct WheelHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    float force = 0.0f;           ///< suspension force (N)
    Collider* collider = nullptr; ///< what the wheel stands on; valid until the next step
};

class WheelCollider final : public Collider {
public:
    ColliderShape shape() const override { return ColliderShape::Wheel; }

    const WheelColliderSettings& settings() const { return m_settings; }
    /// Replaces the tunables; negative or non-finite values are clamped to 0 (radius to 1 cm).
    void set_settings(const WheelColliderSettings& settings);
    float radius() const { return m_settings.radius; }
    float suspension_distance() const { return m_settings.suspension_distance; }
    /// Sets the suspension rest length (metres; negative reads 0, non-finite is ignored) at run
    /// time. The wheel moves to it at the world's suspension ramp speed, so the body rises or sinks
    /// smoothly.
    void set_suspension_distance(float metres);

    /// Degrees, positive to the right (non-finite values read as 0).
    float steer_angle() const { return m_steer_angle; }
    void set_steer_angle(float degrees);
    /// Drive torque at the wheel (N·m, positive drives forward). Capped at what the tyre can take.
    float motor_torque() const { return m_motor_torque; }
    void set_motor_torque(float newton_metres);
    /// Brake torque (N·m, >= 0). A wheel with a brake torque gets no motor torque that step.
    float brake_torque() const { return m_brake_torque; }
    void set_brake_torque(float newton_metres);
    /// Multiplier of the tyre grip (>= 0), for handbrake slides and surfaces. Default 1.
    float friction_scale() const { return m_friction_scale; }
    void set_friction_scale(float scale);

    /// Revolutions per minute, positive rolling forward.
    float rpm() const { return m_rpm; }
    bool is_grounded() const { return m_grounded; }
    /// Current suspension length (metres): from the mount point to the wheel centre.
    float suspension_length() const { return m_suspension_length; }
    /// False when the wheel is in the air; fills `hit` otherwise.
    bool get_ground_hit(WheelHit& hit) const;
    /// Accumulated roll angle in degrees, in [0, 360), positive rolling forward.
    float spin_angle() const { return m_spin_angle; }
    /// World position of the wheel centre and its rotation (object rotation, then steer, then
    /// spin about the axle), from the object's current placement.
    void get_world_pose(Vec3& position, Quat& rotation) const;
    /// World position of the wheel centre.
    Vec3 wheel_center() const;

private:
    friend class PhysicsWorld;
    WheelColliderSettings m_settings;
    float m_steer_angle = 0.0f;
    float m_motor_torque = 0.0f;
    float m_brake_torque = 0.0f;
    float m_friction_scale = 1.0f;
    // Readings written by the world after each step.
    float m_rest_length = -1.0f; // the ramped rest length in use (< 0: not yet set)
    float m_rpm = 0.0f;
    float m_spin_angle = 0.0f;
    float m_suspension_length = WheelColliderSettings{}.suspension_distance;
    bool m_grounded = false;
    WheelHit m_hit;
};

} // namespace siren

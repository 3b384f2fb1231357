#pragma once
// A rigid body: the colliders on its object and below it form its shape.
//
// The body's state (velocities, pose) is read from the world after every physics step and written
// back to its object's transform. Setters take effect at the next physics step, in this order:
// velocities set, then the linear drag v <- v * max(0, 1 - drag * dt) (and the same for the
// angular drag), then impulses, then the forces added since the last step, then the world step.
// Moving the transform of a dynamic body teleports it (its velocity is kept); a kinematic body
// follows its transform every step and pushes dynamic bodies without being pushed.

#include "platform/core/math.h"
#include "platform/scene/component.h"

#include <cstdint>

namespace siren {

class PhysicsWorld;
namespace detail {
struct BodySlot;
}

/// Which motions are frozen, along and about the world axes (bit set).
enum class RigidbodyConstraints : std::uint8_t {
    None = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<std::uint8_t>(a) |
                                             static_cast<std::uint8_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<std::uint8_t>(a) &
                                             static_cast<std::uint8_t>(b));
}
/// True when every bit of `flags` is set in `set`.
constexpr bool has_all(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (set & flags) == flags;
}

/// How add_force interprets its vector.
enum class ForceMode {
    Force,          ///< newtons, applied over the next physics step (a = F / m)
    Acceleration,   ///< m/s², applied over the next physics step, whatever the mass
    Impulse,        ///< N·s, applied at once at the next step (dv = J / m)
    VelocityChange, ///< m/s, applied at once at the next step
};

class Rigidbody final : public Component {
public:
    /// kg; the default 1. Values that are not finite and > 0 are refused with an error line.
    float mass() const { return m_mass; }
    void set_mass(float kg);
    /// Linear drag in 1/s (>= 0): each step the velocity is multiplied by max(0, 1 - drag * dt).
    float drag() const { return m_drag; }
    void set_drag(float drag);
    /// Angular drag in 1/s (>= 0), applied like the linear drag. Default 0.05.
    float angular_drag() const { return m_angular_drag; }
    void set_angular_drag(float drag);
    bool use_gravity() const { return m_use_gravity; }
    void set_use_gravity(bool use);
    bool is_kinematic() const { return m_kinematic; }
    void set_kinematic(bool kinematic);
    RigidbodyConstraints constraints() const { return m_constraints; }
    /// From the next physics step on, frozen motions stop (their velocity components are zeroed)
    /// and ignore gravity, forces, impulses, contacts and set velocities until unfrozen. The
    /// velocities read back are not changed by this call itself.
    void set_constraints(RigidbodyConstraints constraints);

    /// Linear velocity of the centre of mass (m/s), as of the last step or the last set.
    Vec3 velocity() const { return m_velocity; }
    void set_velocity(Vec3 velocity);
    /// Angular velocity (rad/s about world axes).
    Vec3 angular_velocity() const { return m_angular_velocity; }
    void set_angular_velocity(Vec3 velocity);
    /// Velocity of the body at a world point (m/s).
    Vec3 point_velocity(Vec3 world_point) const;

    /// Centre of mass along the object's own axes, in metres (not scaled by the object's scale).
    /// Default: the object's origin. Changing it rebuilds the body at the next step.
    Vec3 center_of_mass() const { return m_center_of_mass; }
    void set_center_of_mass(Vec3 local);
    Vec3 world_center_of_mass() const;

    /// Adds a force (or impulse, see ForceMode) at the centre of mass, world axes.
    void add_force(Vec3 force, ForceMode mode = ForceMode::Force);
    /// Adds a torque (N·m, or N·m·s / rad/s for the impulse modes), world axes.
    void add_torque(Vec3 torque, ForceMode mode = ForceMode::Force);
    /// Adds a force at a world point: a force at the centre of mass plus the matching torque.
    void add_force_at_position(Vec3 force, Vec3 world_point, ForceMode mode = ForceMode::Force);

    /// True while the world has put the body to sleep (resting); forces and velocity sets wake it.
    bool is_sleeping() const { return m_sleeping; }
    void wake_up();

    void on_enable() override;
    void on_disable() override;

private:
    friend class PhysicsWorld;
    void changed(bool structural);

    PhysicsWorld* m_world = nullptr;
    detail::BodySlot* m_slot = nullptr;
    float m_mass = 1.0f;
    float m_drag = 0.0f;
    float m_angular_drag = 0.05f;
    bool m_use_gravity = true;
    bool m_kinematic = false;
    bool m_sleeping = false;
    RigidbodyConstraints m_constraints = RigidbodyConstraints::None;
    Vec3 m_center_of_mass{0.0f};
    Vec3 m_velocity{0.0f};
    Vec3 m_angular_velocity{0.0f};
    // Pending changes, consumed by the next physics step.
    Vec3 m_force{0.0f};
    Vec3 m_torque{0.0f};
    Vec3 m_impulse{0.0f};         // N·s
    Vec3 m_angular_impulse{0.0f}; // N·m·s
    Vec3 m_velocity_change{0.0f};
    Vec3 m_angular_velocity_change{0.0f};
    bool m_velocity_set = false;
    bool m_angular_velocity_set = false;
    bool m_props_dirty = false;
    bool m_wake = false;
};

} // namespace siren

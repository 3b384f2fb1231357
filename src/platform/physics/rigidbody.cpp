/*
 * Collects changes to a body between physics steps without moving anything itself. Setters and
 * force calls write into members that the befriended world consumes at its next step, and changes
 * to mass, gravity use, constraints, kinematic state or centre of mass are also reported through
 * one helper. Vectors with a non-finite component are dropped silently, so they cannot spoil the
 * running sums.
 */
#include "platform/physics/rigidbody.h"

#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

#include <cmath>
#include <string>

namespace siren {

namespace {

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

void Rigidbody::on_enable() {
    engine().service<PhysicsWorld>().add_body(*this);
}

void Rigidbody::on_disable() {
    if (m_world) m_world->remove_body(*this);
}

// A structural change is passed on without marking the properties dirty. With no world attached, a
// property change still leaves its flag set.
void Rigidbody::changed(bool structural) {
    if (!structural) m_props_dirty = true;
    if (m_world) m_world->body_changed(*this, structural);
}

void Rigidbody::set_mass(float kg) {
    if (!std::isfinite(kg) || !(kg > 0.0f)) {
        engine().log().error("Rigidbody on '" + game_object().name() +
                             "': mass must be a positive number; kept " + std::to_string(m_mass) +
                             " kg");
        return;
    }
    m_mass = kg;
    changed(false);
}

void Rigidbody::set_drag(float drag) {
    // NaN, infinite and negative values all become 0, which means no drag.
    m_drag = std::isfinite(drag) && drag > 0.0f ? drag : 0.0f;
}

void Rigidbody::set_angular_drag(float drag) {
    m_angular_drag = std::isfinite(drag) && drag > 0.0f ? drag : 0.0f;
}

void Rigidbody::set_use_gravity(bool use) {
    if (use == m_use_gravity) return;
    m_use_gravity = use;
    changed(false);
}

void Rigidbody::set_kinematic(bool kinematic) {
    if (kinematic == m_kinematic) return;
    m_kinematic = kinematic;
    changed(true);
}

void Rigidbody::set_constraints(RigidbodyConstraints constraints) {
    m_constraints = constraints;
    // Set even when the constraints are unchanged, so repeating the call also requests a wake.
    m_wake = true;
    changed(false);
}

void Rigidbody::set_velocity(Vec3 velocity) {
    if (!finite(velocity)) return;
    // Stored at once, so velocity() and point_velocity() return it before the step runs; a later
    // set replaces it.
    m_velocity = velocity;
    m_velocity_set = true;
}

void Rigidbody::set_angular_velocity(Vec3 velocity) {
    if (!finite(velocity)) return;
    m_angular_velocity = velocity;
    m_angular_velocity_set = true;
}

Vec3 Rigidbody::world_center_of_mass() const {
    return transform().position() + transform().rotation() * m_center_of_mass;
}

Vec3 Rigidbody::point_velocity(Vec3 world_point) const {
    // v + w x r: spinning at (0, 2, 0) rad/s, a point 3 m along +x gains (0, 0, -6) m/s.
    return m_velocity + glm::cross(m_angular_velocity, world_point - world_center_of_mass());
}

void Rigidbody::set_center_of_mass(Vec3 local) {
    if (!finite(local) || local == m_center_of_mass) return;
    m_center_of_mass = local;
    changed(true);
}

void Rigidbody::add_force(Vec3 force, ForceMode mode) {
    if (!finite(force)) return;
    switch (mode) {
    case ForceMode::Force:
        m_force += force;
        break;
    case ForceMode::Acceleration:
        m_force += force * m_mass;
        break;
    case ForceMode::Impulse:
        m_impulse += force;
        break;
    case ForceMode::VelocityChange:
        // Uses the mass at the time of the call: 2 m/s on 1000 kg adds 2000 N·s, which a later
        // set_mass does not rescale.
        m_impulse += force * m_mass;
        break;
    }
}

void Rigidbody::add_torque(Vec3 torque, ForceMode mode) {
    if (!finite(torque)) return;
    switch (mode) {
    case ForceMode::Force:
    case ForceMode::Acceleration:
        m_torque += torque;
        break;
    case ForceMode::Impulse:
    case ForceMode::VelocityChange:
        m_angular_impulse += torque;
        break;
    }
}

void Rigidbody::add_force_at_position(Vec3 force, Vec3 world_point, ForceMode mode) {
    // Both vectors are checked first; otherwise a bad point would add the force but lose its
    // torque.
    if (!finite(force) || !finite(world_point)) return;
    add_force(force, mode);
    add_torque(glm::cross(world_point - world_center_of_mass(), force), mode);
}

void Rigidbody::wake_up() {
    m_wake = true;
}

} // namespace siren

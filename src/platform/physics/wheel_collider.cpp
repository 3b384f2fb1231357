/*
 * Cleans the inputs of a wheel and derives its world pose from the last suspension reading.
 * Setters replace unusable numbers before storing them, so later reads see finite values.
 * Suspension length and spin angle are stored state that the pose methods combine with the
 * object's current transform.
 */
#include "platform/physics/wheel_collider.h"

#include "platform/scene/game_object.h"

#include <algorithm>
#include <cmath>

namespace siren {

namespace {

// NaN, infinities and negatives all become 0.
float non_negative(float v) {
    return std::isfinite(v) && v > 0.0f ? v : 0.0f;
}

} // namespace

void WheelCollider::set_settings(const WheelColliderSettings& s) {
    // The floor is applied last: a radius of -1 or NaN first becomes 0, then 0.01.
    m_settings.radius = std::max(0.01f, non_negative(s.radius));
    m_settings.suspension_distance = non_negative(s.suspension_distance);
    m_settings.max_travel = non_negative(s.max_travel);
    m_settings.spring = non_negative(s.spring);
    m_settings.damper_compression = non_negative(s.damper_compression);
    m_settings.damper_relaxation = non_negative(s.damper_relaxation);
    m_settings.max_suspension_force = non_negative(s.max_suspension_force);
    m_settings.friction_slip = non_negative(s.friction_slip);
    m_settings.roll_influence = non_negative(s.roll_influence);
    // Before a ramped rest length exists, the reading follows the setting, so the pose is right at
    // once; afterwards it is left alone.
    if (m_rest_length < 0.0f) m_suspension_length = m_settings.suspension_distance;
}

void WheelCollider::set_suspension_distance(float metres) {
    // Keeps the previous distance, whereas set_settings turns a non-finite one into 0.
    if (!std::isfinite(metres)) return;
    m_settings.suspension_distance = non_negative(metres);
    if (m_rest_length < 0.0f) m_suspension_length = m_settings.suspension_distance;
}

void WheelCollider::set_steer_angle(float degrees) {
    m_steer_angle = std::isfinite(degrees) ? degrees : 0.0f;
}

void WheelCollider::set_motor_torque(float nm) {
    m_motor_torque = std::isfinite(nm) ? nm : 0.0f;
}

void WheelCollider::set_brake_torque(float nm) {
    m_brake_torque = non_negative(nm);
}

void WheelCollider::set_friction_scale(float scale) {
    m_friction_scale = non_negative(scale);
}

bool WheelCollider::get_ground_hit(WheelHit& hit) const {
    // In the air, `hit` keeps the caller's values.
    if (!m_grounded) return false;
    hit = m_hit;
    return true;
}

Vec3 WheelCollider::wheel_center() const {
    const Transform& t = transform();
    // The drop is rotated but not scaled, so the length stays in metres.
    return t.transform_point(center()) +
           t.rotation() * Vec3(0.0f, -1.0f, 0.0f) * m_suspension_length;
}

void WheelCollider::get_world_pose(Vec3& position, Quat& rotation) const {
    position = wheel_center();
    // Applied right to left: spin about the axle first, then steer, so steering turns the axle
    // itself.
    rotation =
        transform().rotation() * angle_axis(m_steer_angle, kUp) * angle_axis(m_spin_angle, kRight);
}

} // namespace siren

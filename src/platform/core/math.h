#pragma once
// Vectors, quaternions and Euler angles.
//
// Axes: +X right, +Y up, +Z forward. A positive rotation about +Y turns +Z toward +X, so a
// positive yaw turns right. Euler angles are in degrees and applied Z, then X, then Y
// (q = Qy * Qx * Qz); read back, each angle is normalised into [0, 360).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace siren {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

inline const Vec3 kRight{1.0f, 0.0f, 0.0f};
inline const Vec3 kUp{0.0f, 1.0f, 0.0f};
inline const Vec3 kForward{0.0f, 0.0f, 1.0f};

inline Quat quat_identity() {
    return Quat(1.0f, 0.0f, 0.0f, 0.0f);
}
/// Rotation of `degrees` about `axis` (need not be normalised; a zero axis gives identity).
Quat angle_axis(float degrees, Vec3 axis);
/// Quaternion from Euler angles in degrees (x pitch, y yaw, z roll), applied Z, X, then Y.
Quat quat_from_euler(Vec3 degrees);
/// Euler angles in degrees, each in [0, 360), such that quat_from_euler gives back q.
Vec3 euler_from_quat(Quat q);
/// Normalises an angle in degrees into [0, 360).
float normalize_angle(float degrees);
/// Signed smallest difference b - a in degrees, in (-180, 180].
float delta_angle(float a, float b);
/// Rotation that looks along `forward` with `up` as close to up as possible.
Quat look_rotation(Vec3 forward, Vec3 up = kUp);
/// Translation * rotation * scale.
Mat4 trs(Vec3 position, Quat rotation, Vec3 scale);
/// Moves `current` toward `target` by at most `max_delta`.
float move_towards(float current, float target, float max_delta);
inline float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
inline float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

} // namespace siren

#include "platform/core/math.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace siren {

Quat angle_axis(float degrees, Vec3 axis) {
    const float len = glm::length(axis);
    if (len <= 1e-12f) return quat_identity();
    return glm::angleAxis(degrees * kDegToRad, axis / len);
}

Quat quat_from_euler(Vec3 degrees) {
    const Quat qx = glm::angleAxis(degrees.x * kDegToRad, kRight);
    const Quat qy = glm::angleAxis(degrees.y * kDegToRad, kUp);
    const Quat qz = glm::angleAxis(degrees.z * kDegToRad, kForward);
    return qy * qx * qz;
}

float normalize_angle(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a < 0.0f) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f; // fmod of a tiny negative can round up to 360
    return a;
}

float delta_angle(float a, float b) {
    float d = normalize_angle(b - a);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

Vec3 euler_from_quat(Quat q) {
    // Rotation matrix of Qy * Qx * Qz: m[2][1] (row 1, column 2 in math notation) = -sin(x).
    const Mat4 m = glm::mat4_cast(glm::normalize(q));
    // glm is column-major: m[col][row].
    const float sx = -m[2][1];
    float x, y, z;
    if (std::fabs(sx) < 0.99999f) {
        x = std::asin(std::fmax(-1.0f, std::fmin(1.0f, sx)));
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: roll folds into yaw.
        x = sx > 0.0f ? kPi / 2.0f : -kPi / 2.0f;
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {normalize_angle(x * kRadToDeg), normalize_angle(y * kRadToDeg),
            normalize_angle(z * kRadToDeg)};
}

Quat look_rotation(Vec3 forward, Vec3 up) {
    const float len = glm::length(forward);
    if (len <= 1e-9f) return quat_identity();
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) <= 1e-6f) {
        // Looking straight along up: pick any right axis perpendicular to forward.
        r = glm::cross(std::fabs(f.x) < 0.9f ? kRight : kForward, f);
        r = glm::cross(f, r);
        r = glm::cross(r, f);
    }
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 basis(r, u, f); // columns: local X, Y, Z in world
    return glm::normalize(glm::quat_cast(basis));
}

Mat4 trs(Vec3 position, Quat rotation, Vec3 scale) {
    Mat4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vec4(position, 1.0f);
    return m;
}

float move_towards(float current, float target, float max_delta) {
    if (std::fabs(target - current) <= max_delta) return target;
    return current + (target > current ? max_delta : -max_delta);
}

} // namespace siren

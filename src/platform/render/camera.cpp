/*
 * Picks the game's camera and converts between world space and the viewport.
 * world_to_viewport_point() chains view_matrix() and projection_matrix() with m_aspect, while
 * viewport_point_to_ray() goes the other way by trigonometry, with the same clamped angle.
 * on_enable() and on_disable() maintain the render system's list that main() searches.
 */
#include "platform/render/camera.h"

#include "platform/render/render_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace siren {

namespace {

// The finite test comes first because std::clamp would hand a NaN straight back.
float clamped_fov(float fov) {
    return std::isfinite(fov) ? std::clamp(fov, 1.0f, 179.0f) : 60.0f;
}

} // namespace

Camera* Camera::main(Engine& engine) {
    RenderSystem* rs = engine.find_service<RenderSystem>();
    if (!rs) {
        // Without a render system there is no list of cameras: look through the scene.
        if (GameObject* tagged = engine.find_with_tag("MainCamera"))
            if (Camera* c = tagged->get<Camera>(); c && c->is_active_and_enabled()) return c;
        return engine.find_object_of_type<Camera>();
    }
    Camera* best_tagged = nullptr;
    Camera* best = nullptr;
    // Equal depths fall to the lower id, so the choice doesn't depend on the order of the list.
    auto better = [](Camera* a, Camera* b) {
        return !b || a->depth < b->depth || (a->depth == b->depth && a->id() < b->id());
    };
    for (Camera* c : rs->cameras()) {
        if (!c->is_active_and_enabled()) continue;
        if (c->game_object().compare_tag("MainCamera") && better(c, best_tagged)) best_tagged = c;
        if (better(c, best)) best = c;
    }
    return best_tagged ? best_tagged : best;
}

Mat4 Camera::view_matrix() const {
    const Transform& t = transform();
    // Scale is not part of a view, so the inverse is built from the rotation and position only.
    const Mat4 inv_rot = glm::mat4_cast(glm::conjugate(t.rotation()));
    const Mat4 inv = glm::translate(inv_rot, -t.position());
    const Mat4 mirror_z = glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f));
    return mirror_z * inv;
}

Mat4 Camera::projection_matrix(float aspect) const {
    const float n = std::isfinite(near_clip) ? std::max(near_clip, 0.001f) : 0.3f;
    // Keeps the far plane beyond the near one, as the projection divides by their difference: near
    // 0.3 with far 0.1 gives far 0.3003.
    const float f = std::isfinite(far_clip) ? std::max(far_clip, n * 1.001f) : 1000.0f;
    // Written as a negated test so that NaN is replaced too.
    if (!(aspect > 0.0f) || !std::isfinite(aspect)) aspect = 16.0f / 9.0f;
    return glm::perspective(clamped_fov(field_of_view) * kDegToRad, aspect, n, f);
}

Vec3 Camera::world_to_viewport_point(Vec3 world) const {
    const Vec4 clip = projection_matrix(m_aspect) * view_matrix() * Vec4(world, 1.0f);
    const float distance = glm::dot(world - transform().position(), transform().forward());
    // w is zero on the plane through the camera, where the division below has no result; the
    // centre stands in.
    if (std::fabs(clip.w) < 1e-12f) return {0.5f, 0.5f, distance};
    const Vec2 ndc = Vec2(clip) / clip.w;
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, distance};
}

Ray Camera::viewport_point_to_ray(Vec2 viewport) const {
    const float tan_half = std::tan(clamped_fov(field_of_view) * kDegToRad * 0.5f);
    const Vec2 ndc = viewport * 2.0f - Vec2(1.0f);
    // A point on the plane one unit ahead: with a 90 degree field and aspect 1, viewport (1, 0.5)
    // gives (1, 0, 1), 45 degrees to the right.
    const Vec3 local{ndc.x * tan_half * m_aspect, ndc.y * tan_half, 1.0f};
    return {transform().position(), glm::normalize(transform().rotation() * local)};
}

void Camera::on_enable() {
    // Optional: an engine without a renderer keeps no camera list.
    if (RenderSystem* rs = engine().find_service<RenderSystem>()) rs->add_camera(*this);
}

void Camera::on_disable() {
    if (RenderSystem* rs = engine().find_service<RenderSystem>()) rs->remove_camera(*this);
}

} // namespace siren

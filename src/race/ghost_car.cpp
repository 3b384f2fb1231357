#include "race/ghost_car.h"

#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>

namespace siren {

namespace {

Vec3 catmull_rom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

} // namespace

GhostPose GhostCar::pose_at(std::span<const GhostPose> track, float sample_seconds, float seconds,
                            float teleport_metres, std::span<const std::uint32_t> respawns) {
    if (track.empty()) return {};
    if (!(sample_seconds > 0.0f) || !(seconds > 0.0f)) return track.front();
    const double at = static_cast<double>(seconds) / static_cast<double>(sample_seconds);
    const auto last = track.size() - 1;
    if (at >= static_cast<double>(last)) return track.back();
    const auto i = static_cast<std::size_t>(at);
    const float t = static_cast<float>(at - static_cast<double>(i));
    const GhostPose& a = track[i];
    const GhostPose& b = track[i + 1];
    const float jump = teleport_metres * teleport_metres;
    auto length2 = [](Vec3 v) { return glm::dot(v, v); };
    // Sample k follows a respawn: marked so, or too far from sample k - 1 to have been driven.
    auto put_back = [&](std::size_t k) {
        return std::binary_search(respawns.begin(), respawns.end(),
                                  static_cast<std::uint32_t>(k)) ||
               length2(track[k].position - track[k - 1].position) > jump;
    };
    if (put_back(i + 1)) return t < 0.5f ? a : b;
    // The neighbours shape the curve only where the car drove there; at a respawn or at the
    // track's ends the segment is continued straight beyond its own end, so the ghost keeps its
    // speed into the first and out of the last segment.
    const Vec3 before =
        i > 0 && !put_back(i) ? track[i - 1].position : 2.0f * a.position - b.position;
    const Vec3 after =
        i + 2 <= last && !put_back(i + 2) ? track[i + 2].position : 2.0f * b.position - a.position;
    GhostPose out;
    out.position = catmull_rom(before, a.position, b.position, after, t);
    out.rotation = glm::slerp(a.rotation, b.rotation, t);
    return out;
}

float GhostCar::clock_seconds() const {
    // The cars stand where their last physics step put them (they are not drawn between steps):
    // the ghost is read at the same step.
    const Input* input = engine().find_service<Input>();
    if (!input || input->scene_steps() == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(input->scene_steps() - 1) *
                              static_cast<double>(engine().time().fixed_delta_time));
}

void GhostCar::on_late_update() {
    const GhostPose pose =
        pose_at(track, sample_seconds, clock_seconds(), settings.teleport_metres, respawns);
    transform().set_position_and_rotation(pose.position, pose.rotation);
    if (!material) return;
    // Fade out toward the camera: a ghost overlapping the chase or hood view would otherwise
    // veil the whole picture.
    Color c = settings.color;
    if (const RenderSystem* render = engine().find_service<RenderSystem>();
        render && !render->cameras().empty() && render->cameras().front()) {
        const float d =
            glm::length(render->cameras().front()->transform().position() - pose.position);
        const float span = std::max(0.01f, settings.fade_far - settings.fade_near);
        c.a *= std::clamp((d - settings.fade_near) / span, 0.0f, 1.0f);
    }
    material->set_color(c);
    if (Renderer* r = shape.get(); r && r->enabled() != (c.a > 0.0f)) r->set_enabled(c.a > 0.0f);
}

} // namespace siren

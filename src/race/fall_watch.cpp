/*
 * Tests the active car's position against the track pieces every physics step and opens the fail
 * screen once per fall. The first test caches each piece's inverse transform and sizes, so
 * surfaces must be filled and placed before it.
 */
#include "race/fall_watch.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace siren {

void FallWatch::cache() {
    m_frames.clear();
    m_frames.reserve(surfaces.size());
    for (const FallSurface& s : surfaces) {
        if (!s.piece) continue;
        m_frames.push_back({s.piece->transform().world_to_local(), s.size, s.side_margin, s.wedge});
    }
    m_cached = true;
}

bool FallWatch::below_track(Vec3 body) {
    if (!m_cached) cache();
    bool over = false;
    float lowest_near = std::numeric_limits<float>::infinity();
    for (const Frame& f : m_frames) {
        const Vec3 l = Vec3(f.to_local * Vec4(body, 1.0f));
        const float hx = f.size.x * 0.5f + f.side_margin;
        const float hz = f.size.z * 0.5f;
        const float z = std::clamp(l.z, -hz, hz);
        // A wedge 4 high and 10 long has its top at 4 * (2.5 / 10 + 0.5) = 3 at z = 2.5; the clamp
        // keeps a body beyond either end at that end's height.
        const float top = f.wedge ? f.size.y * (z / f.size.z + 0.5f) : f.size.y;
        const float height = l.y - top; // the body above this piece's top (m)
        if (std::fabs(l.x) <= hx && std::fabs(l.z) <= hz) {
            if (height >= -below) return false; // on the track, or in the air over it
            over = true;
            continue;
        }
        const float dx = std::max(0.0f, std::fabs(l.x) - hx);
        const float dz = std::max(0.0f, std::fabs(l.z) - hz);
        // Turns the height back into a world level: a body at y = 5 that is 2 above the top gives
        // 3.
        if (dx * dx + dz * dz <= reach * reach)
            lowest_near = std::min(lowest_near, body.y - height);
    }
    if (over) return true; // under every piece it is over
    if (lowest_near == std::numeric_limits<float>::infinity()) return false; // not near
    return body.y < lowest_near - below;
}

void FallWatch::on_fixed_update() {
    const CarController* car = engine().service<CarSceneManager>().active_car();
    if (!car) return;
    const Vec3 body = car->transform().position();
    const bool fell = below_track(body);
    // Being far from every piece also counts as not fallen and re-arms the report.
    if (!fell) {
        m_fallen = false;
        return;
    }
    if (m_fallen) return;
    // Set before the screen check, so a fall that starts while the screen is up isn't counted
    // after it closes.
    m_fallen = true;
    if (canvasFail && canvasFail->active_self()) return; // the fail screen is up already
    ++falls;
    engine().log().warning("Fell off the track");
    char where[96];
    std::snprintf(where, sizeof where, "Below the track at (%.1f, %.1f, %.1f)",
                  static_cast<double>(body.x), static_cast<double>(body.y),
                  static_cast<double>(body.z));
    engine().log().info(where);
    if (!canvasFail) {
        engine().log().error("FallWatch: canvasFail is not set");
        return;
    }
    canvasFail->set_active(true);
}

} // namespace siren

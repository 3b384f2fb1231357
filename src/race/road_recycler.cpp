/*
 * Each physics step this finds the piece the car is over and builds a window of indices around it,
 * starting pieces_behind before the car and as long as the pool. A piece outside the window jumps
 * by whole pool lengths, forwards or back, until it fits, so the order of the pieces holds.
 */
#include "race/road_recycler.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/scene/transform.h"

#include <cmath>

namespace siren {

void RoadRecycler::on_fixed_update() {
    CarController* c = player.get();
    if (!c) {
        auto* manager = engine().find_service<CarSceneManager>();
        c = manager ? manager->active_car() : nullptr;
    }
    if (!c || pieces.empty()) return;
    const float z = c->transform().position().z;
    const auto here = static_cast<long>(std::floor(z / piece_length));
    const long first = here - pieces_behind;
    // Empty entries count too, so a missing piece leaves a gap instead of shrinking the window.
    const long count = static_cast<long>(pieces.size());
    for (auto& piece : pieces) {
        if (!piece) continue;
        Transform& t = piece->transform();
        Vec3 p = t.position();
        const auto index = static_cast<long>(std::lround(p.z / piece_length));
        // A piece that fell behind the window goes to the same place in the window ahead.
        if (index < first || index >= first + count) {
            // The double modulo keeps the remainder from going negative. With first 3 and 5
            // pieces, index 2 gives (-1 + 5) % 5 = 4 and moves to 7.
            const long moved = first + ((index - first) % count + count) % count;
            p.z = static_cast<float>(moved) * piece_length;
            t.set_position(p);
            ++m_moves;
        }
    }
    if (follower) {
        Transform& t = follower->transform();
        Vec3 p = t.position();
        p.z = static_cast<float>(here) * piece_length;
        if (p.z != t.position().z) t.set_position(p);
    }
}

} // namespace siren

/*
 * Reads the selected car's index from the stored preferences when enabled, builds a template path
 * from it and instantiates that template under the spawn point, keeping the result in
 * car_container.
 */
#include "race/spawn_level.h"

#include "platform/core/assert.h"
#include "platform/prefs/prefs_system.h"
#include "platform/prefs/saturating.h"
#include "progress/saved_state.h"

namespace siren {

void SpawnLevel::check_wiring() const {
    SIREN_ASSERT(SpawnPoint, "SpawnLevel: the spawn point is not set");
}

std::string SpawnLevel::car_template_path(int car_index) {
    // Index 0 gives PoliceCar1Obstacle; widening before the addition keeps the largest int from
    // overflowing.
    return "PoliceCar" + std::to_string(static_cast<long long>(car_index) + 1) + "Obstacle";
}

void SpawnLevel::on_enable() {
    if (!SpawnPoint) {
        engine().log().error("SpawnLevel: the spawn point is not set");
        return;
    }
    const int index = engine().service<PrefStore>().get_int(saved_state::kCarSelectedIndex);
    const Template t = engine().load_template(car_template_path(index));
    if (!t.valid()) return; // logged by the engine; the scene runs on without a car
    car_container = engine().instantiate(t, &SpawnPoint->transform(), false);
}

} // namespace siren

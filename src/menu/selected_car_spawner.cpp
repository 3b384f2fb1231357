/*
 * Hands the stored car choice to CarSceneManager once, when the behaviour starts, and keeps the
 * spawned car in m_car. Without a spawn point or any car templates it logs an error and m_car
 * stays null.
 */
#include "menu/selected_car_spawner.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/core/assert.h"
#include "platform/prefs/pref_store.h"
#include "progress/saved_state.h"

namespace siren {

void SelectedCarSpawner::check_wiring() const {
    SIREN_ASSERT(SpawnPoint, "SelectedCarSpawner: the spawn point is not set");
}

void SelectedCarSpawner::on_start() {
    if (!SpawnPoint) {
        engine().log().error("SelectedCarSpawner: the spawn point is not set");
        return;
    }
    selectedIndex = engine().service<PrefStore>().get_int(saved_state::kCarSelectedIndex);
    int index = selectedIndex;
    // With 5 cars, 0 to 4 pass, while 5 or -1 falls back to 0. selectedIndex keeps the stored
    // value, so it can differ from the car spawned.
    if (index < 0 || static_cast<std::size_t>(index) >= cars.size()) {
        engine().log().error("SelectedCarSpawner: no car " + std::to_string(index) +
                             " in a list of " + std::to_string(cars.size()) +
                             "; spawning the first");
        if (cars.empty()) return;
        index = 0;
    }
    const Transform& at = SpawnPoint->transform();
    m_car = engine().service<CarSceneManager>().spawn(cars[static_cast<std::size_t>(index)],
                                                      at.position(), at.local_rotation());
}

} // namespace siren

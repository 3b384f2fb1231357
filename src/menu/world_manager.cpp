/*
 * Shows one of two sets of objects in a world scene by a stored flag read at start; each set gets
 * the opposite of the other.
 */
#include "menu/world_manager.h"

#include "platform/prefs/pref_store.h"
#include "progress/saved_state.h"

namespace siren {

namespace {

void set(const Ref<GameObject>& object, bool active) {
    if (object) object->set_active(active);
}

} // namespace

void WorldManager::on_start() {
    const bool free_roam = engine().service<PrefStore>().get_int(saved_state::kFreeRoam) == 1;
    set(FreeRoam, free_roam);
    set(UiFreeroam, free_roam);
    set(Levels, !free_roam);
    set(UiDriftLevels, !free_roam);
}

} // namespace siren

#include "progress/career_manager.h"

#include "platform/prefs/prefs_system.h"
#include "progress/saved_state.h"

namespace siren {

void CareerManager::on_start() {
    Instance = this;
    engine().dont_destroy_on_load(game_object());
}

// Takes the size of the table about to be read, since the three vectors are filled separately and
// may differ in length. With three entries, ids 0 to 2 pass; 3 or -1 logs an error and the getters
// return an empty or zero value.
bool CareerManager::valid_world(int worldId, std::size_t size) const {
    if (worldId >= 0 && static_cast<std::size_t>(worldId) < size) return true;
    game_object().engine().log().error("CareerManager: world id " + std::to_string(worldId) +
                                       " is outside the world table");
    return false;
}

std::string CareerManager::GetWorldPrefsID(int worldId) const {
    return valid_world(worldId, WorldsPrefsIds.size())
               ? WorldsPrefsIds[static_cast<std::size_t>(worldId)]
               : std::string();
}

int CareerManager::GetWorldLevelsNumber(int worldId) const {
    return valid_world(worldId, WorldsLevelsNumber.size())
               ? WorldsLevelsNumber[static_cast<std::size_t>(worldId)]
               : 0;
}

std::string CareerManager::GetWorldSceneName(int worldId) const {
    return valid_world(worldId, WorldsSceneName.size())
               ? WorldsSceneName[static_cast<std::size_t>(worldId)]
               : std::string();
}

std::string CareerManager::StarsKey(int level) const {
    return saved_state::level_stars(GetWorldPrefsID(CurrentWorldId), level);
}

std::string CareerManager::LockKey(int level) {
    // The gameplay type is read on every call: a change takes effect at once. Each world has its
    // own levels and so its own locks (the first world's keys are those of every stored game).
    const int type = engine().service<PrefStore>().get_int(saved_state::kGameplayType);
    if (CurrentWorldId == 0) return saved_state::level_locked(type, level);
    return saved_state::level_locked(CurrentWorldId, GetWorldPrefsID(CurrentWorldId), type, level);
}

int CareerManager::GetLevelStars(int level) {
    return engine().service<PrefStore>().get_int(StarsKey(level));
}

int CareerManager::GetLevelLockedState(int level) {
    // A world outside the table has no levels, so nothing of it is open.
    if (CurrentWorldId != 0 && !valid_world(CurrentWorldId, WorldsPrefsIds.size())) return 0;
    return engine().service<PrefStore>().get_int(LockKey(level));
}

void CareerManager::SetLevelStars(int level, int stars) {
    // Without this check a bad world id would still yield a key, built from an empty world id, and
    // the stars would be stored under it.
    if (!valid_world(CurrentWorldId, WorldsPrefsIds.size())) return;
    const std::string key = StarsKey(level);
    engine().log().info(key);
    engine().service<PrefStore>().set_int(key, stars);
}

void CareerManager::SetLevelLockedState(int level, int state) {
    if (CurrentWorldId != 0 && !valid_world(CurrentWorldId, WorldsPrefsIds.size())) return;
    engine().service<PrefStore>().set_int(LockKey(level), state);
}

} // namespace siren

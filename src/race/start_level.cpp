/*
 * At start the stored gameplay type picks the level family and the preference key under which the
 * level index is read. Any type other than Bumps shows the ramp family. Sibling levels are not
 * switched off here, so they must start inactive.
 */
#include "race/start_level.h"

#include "platform/prefs/prefs_system.h"
#include "progress/saved_state.h"

namespace siren {

void StartLevel::on_start() {
    PrefStore& store = engine().service<PrefStore>();
    const int stored_type = store.get_int(saved_state::kGameplayType);
    const GameplayType type = saved_state::gameplay_type(stored_type);
    currentLevel = store.get_int(saved_state::current_selected_level(stored_type));
    const bool bumps = type == GameplayType::Bumps;
    if (BumpslevelParent) BumpslevelParent->set_active(bumps);
    if (MegaRampParent) MegaRampParent->set_active(!bumps);
    const auto& list = bumps ? Bumpslevels : levels;
    // An index outside the list, or an empty entry, leaves no level activated.
    if (currentLevel >= 0 && static_cast<std::size_t>(currentLevel) < list.size() &&
        list[static_cast<std::size_t>(currentLevel)])
        list[static_cast<std::size_t>(currentLevel)]->set_active(true);
}

} // namespace siren

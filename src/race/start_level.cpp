#include "race/start_level.h"

#include "platform/prefs/prefs_system.h"

namespace siren {

void StartLevel::on_start() {
    PrefStore& store = prefs(engine());
    const int type = store.get_int("GameplayType");
    currentLevel = store.get_int("current_selected_level" + std::to_string(type));
    const bool bumps = type != 0;
    if (BumpslevelParent) BumpslevelParent->set_active(bumps);
    if (MegaRampParent) MegaRampParent->set_active(!bumps);
    const auto& list = bumps ? Bumpslevels : levels;
    if (currentLevel >= 0 && static_cast<std::size_t>(currentLevel) < list.size() &&
        list[static_cast<std::size_t>(currentLevel)])
        list[static_cast<std::size_t>(currentLevel)]->set_active(true);
}

} // namespace siren

/*
 * Brings the map panel in line with the store once, at start. The city unlock is written before it
 * is read back, so a player with enough stars finds the map open on this same visit.
 */
#include "menu/unlock_maps.h"

#include "menu/menu_total_stars.h"
#include "platform/core/assert.h"
#include "platform/prefs/prefs_system.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "progress/saved_state.h"

namespace siren {

void UnlockMaps::check_wiring() const {
    SIREN_ASSERT(CityMapStars >= 0, "UnlockMaps: the city map's star count is not set");
}

void UnlockMaps::on_start() {
    PrefStore& store = engine().service<PrefStore>();
    // A stored unlock skips the star count and is not taken back here. With CityMapStars at 20, 19
    // stars leave the map closed and 20 open it.
    if (CityMapStars < 0)
        engine().log().error("UnlockMaps: the city map's star count is not set");
    else if (store.get_int(saved_state::kCityMap) == 0 &&
             MenuTotalStars::total_stars() >= CityMapStars)
        store.set_int(saved_state::kCityMap, 1);
    const bool city = store.get_int(saved_state::kCityMap) != 0;
    if (m_CityMapLock) m_CityMapLock->set_active(!city);
    if (m_CityMap)
        if (auto* b = m_CityMap->get<ui::Button>()) b->set_interactable(city);
    // Each best score is stored under the scene's own name.
    const auto show = [&store](const Ref<ui::Text>& text, std::string_view scene) {
        if (text) text->set_text("Best score: " + std::to_string(store.get_int(scene)));
    };
    show(m_WinterScore, scene_names::kWinter);
    show(m_DesertScore, scene_names::kDesert);
    show(m_MountainScore, scene_names::kMountain);
    show(m_CityScore, scene_names::kCityMapSceneName);
}

} // namespace siren

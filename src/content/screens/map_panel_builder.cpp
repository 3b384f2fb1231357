/*
 * Builds the two dialogs behind the mode buttons of the level panel: free-roam maps and highway
 * runs. A map button makes two calls on the UIController, one to choose free roam and one to load
 * its scene, while highway buttons go to a TrafficModeController on their own dialog. UnlockMaps
 * receives the score labels and lock objects it needs to show progress. At the end the level
 * panel's buttons are looked up by name and bound to open the dialogs, so that panel must already
 * exist.
 */
#include "content/screens/map_panel_builder.h"

#include "content/levels/world_table.h"
#include "content/screens/menu_widgets.h"
#include "content/ui_bind.h"
#include "menu/traffic_mode_controller.h"
#include "menu/unlock_maps.h"
#include "progress/saved_state.h"
#include "progress/ui_controller.h"

namespace siren {

using namespace kit::palette;

ModePanels build_mode_panels(GameObject& canvas, UIController& controller,
                             GameObject& level_panel) {
    kit::Dialog maps = kit::dialog(canvas, "MapPanel", "FREE ROAM", {1000, 540});
    auto& unlock = maps.body.add<UnlockMaps>();
    // Set before the loop because the city's lock text reads it while the label is being built.
    unlock.CityMapStars = world_table::city_map_stars();
    struct Map {
        const char* name;
        const char* text;
        const char* scene;
        Color color;
        // A pointer to the UnlockMaps member that will hold this map's score label. It lets one
        // loop fill four differently named fields.
        Ref<ui::Text> UnlockMaps::*score;
    };
    // The order matters: the loop treats index 2 as the mountain map and index 3 as the city.
    // Moving an entry means changing those tests too.
    const Map list[] = {{"Winter",
                         "WINTER",
                         scene_names::kWinter,
                         {0.55f, 0.75f, 0.95f, 1},
                         &UnlockMaps::m_WinterScore},
                        {"Desert",
                         "DESERT",
                         scene_names::kDesert,
                         {0.90f, 0.62f, 0.25f, 1},
                         &UnlockMaps::m_DesertScore},
                        {"Mountain",
                         "MOUNTAIN",
                         scene_names::kMountain,
                         {0.35f, 0.60f, 0.35f, 1},
                         &UnlockMaps::m_MountainScore},
                        {"City",
                         "CITY",
                         scene_names::kCityMapSceneName,
                         {0.45f, 0.45f, 0.60f, 1},
                         &UnlockMaps::m_CityScore}};
    for (int i = 0; i < 4; ++i) {
        const Map& m = list[i];
        // Buttons of 220 with gaps of 20 start at 30, 270, 510 and 750. The last ends at 970,
        // leaving the same margin of 30 in the dialog of 1000.
        ui::Button& b =
            kit::button(maps.body, {.name = m.name,
                                    .text = m.text,
                                    .anchor = {0.0f, 0.0f},
                                    .size = {220, 220},
                                    .position = {30.0f + static_cast<float>(i) * 240.0f, 100},
                                    .color = m.color,
                                    .font_size = 32.0f});
        // Two bindings on one button: a press both selects free roam and loads the map. Keep the
        // mode first, so that it is chosen before the scene is requested.
        kit::bind(b, controller, &UIController::SetFreeRoam);
        kit::bind(b, controller, &UIController::load_scene, std::string(m.scene));
        // Writes through the member pointer, so for i = 0 this sets unlock.m_WinterScore. The
        // label starts at y = 330, just below the button, which ends at 320.
        unlock.*(m.score) =
            &kit::label(maps.body, {.name = std::string(m.name) + "Score",
                                    .text = "Best score: 0",
                                    .font_size = 22.0f,
                                    .anchor = {0.0f, 0.0f},
                                    .size = {220, 40},
                                    .position = {30.0f + static_cast<float>(i) * 240.0f, 330},
                                    .bold = false});
        // Only the city shows a star requirement. Its button and lock are handed over as separate
        // objects, and the lock starts visible over the whole button.
        if (i == 3) {
            unlock.m_CityMap = &b.game_object();
            GameObject& lock = kit::panel(b.game_object(), {.name = "Lock",
                                                            .size = {220, 220},
                                                            .color = {0.02f, 0.02f, 0.04f, 0.75f},
                                                            .corner = 12.0f})
                                   .game_object();
            // The shade's image takes no pointer, so it does not block the button under it.
            lock.get<ui::Image>()->raycast_target = false;
            kit::label(lock, {.name = "LockText",
                              .text = "LOCKED\n" + std::to_string(unlock.CityMapStars) + " STARS",
                              .font_size = 26.0f,
                              .size = {200, 100},
                              .position = {0, 40}});
            unlock.m_CityMapLock = &lock;
        }
        // The mountain gets an inactive box with no text or image added, so m_MountainMapLock
        // refers to a real object while no lock is drawn.
        if (i == 2) {
            GameObject& lock = kit::box(b.game_object(), {.name = "Lock", .size = {10, 10}});
            lock.set_active(false);
            unlock.m_MountainMapLock = &lock;
        }
    }

    // The stunt park of the current world: the level scene in its free-roam set-up.
    ui::Button& park = kit::button(maps.body, {.name = "StuntPark",
                                               .text = "STUNT PARK",
                                               .anchor = {0.0f, 0.0f},
                                               .size = {940, 64},
                                               .position = {30, 385},
                                               .color = kGreen,
                                               .font_size = 30.0f});
    // Same pair of calls as the map buttons, with the Ramps scene. The button is 940 wide from x =
    // 30, which lines it up with the row of maps above.
    kit::bind(park, controller, &UIController::SetFreeRoam);
    kit::bind(park, controller, &UIController::load_scene, std::string(scene_names::kRamps));

    kit::Dialog highways = kit::dialog(canvas, "HighwayPanel", "HIGHWAY", {900, 460});
    auto& traffic = highways.body.add<TrafficModeController>();
    kit::label(highways.body, {.name = "ModeCaption",
                               .text = "TRAFFIC",
                               .font_size = 22.0f,
                               .anchor = {0.0f, 0.0f},
                               .size = {200, 40},
                               .position = {40, 96},
                               .align = ui::TextAnchor::MiddleLeft});
    // The argument is the traffic mode: 0 for one-way, 1 for two-way. Choosing a mode is a
    // separate press from choosing a level below.
    kit::bind(kit::button(highways.body, {.name = "OneWay",
                                          .text = "ONE-WAY",
                                          .anchor = {0.0f, 0.0f},
                                          .size = {220, 64},
                                          .position = {200, 84},
                                          .color = kBlue}),
              traffic, &TrafficModeController::SetMode, 0);
    kit::bind(kit::button(highways.body, {.name = "TwoWay",
                                          .text = "TWO-WAY",
                                          .anchor = {0.0f, 0.0f},
                                          .size = {220, 64},
                                          .position = {440, 84},
                                          .color = kRed}),
              traffic, &TrafficModeController::SetMode, 1);
    const char* names[] = {"SUNNY", "NIGHT", "RAINY"};
    const Color colors[] = {
        {0.95f, 0.70f, 0.20f, 1}, {0.20f, 0.22f, 0.45f, 1}, {0.35f, 0.48f, 0.58f, 1}};
    // Levels are counted from 1, so SUNNY passes 1, NIGHT 2 and RAINY 3. The buttons start at 40,
    // 320 and 600, and the last ends at 860 in the dialog of 900.
    for (int i = 0; i < 3; ++i)
        kit::bind(
            kit::button(highways.body, {.name = std::string("Highway") + names[i],
                                        .text = names[i],
                                        .anchor = {0.0f, 0.0f},
                                        .size = {260, 200},
                                        .position = {40.0f + static_cast<float>(i) * 280.0f, 190},
                                        .color = colors[i],
                                        .font_size = 32.0f}),
            traffic, &TrafficModeController::SelectLevel, i + 1);
    // Finds each button by its name on the level panel and makes it show or hide the matching
    // dialog. A missing object or one without a Button is skipped silently, so a changed name
    // shows up only as a button that does nothing.
    for (const auto& [button, panel] :
         {std::pair{"FreeRoam", &maps.root}, std::pair{"Highway", &highways.root}})
        if (Transform* t = level_panel.transform().find(button))
            if (auto* b = t->game_object().get<ui::Button>())
                kit::bind(*b, controller, &UIController::ShowHide, panel);
    // Hands back the root objects, not the bodies, so that showing or hiding one affects its whole
    // dialog.
    return {maps.root, highways.root};
}

} // namespace siren

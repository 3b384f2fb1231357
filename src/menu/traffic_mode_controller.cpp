/*
 * Stores the traffic mode and starts the chosen highway. SetMode writes a pref and loads nothing;
 * SelectLevel requests the scene change.
 */
#include "menu/traffic_mode_controller.h"

#include "platform/loader/scene_loader.h"
#include "platform/prefs/prefs_system.h"
#include "progress/saved_state.h"

namespace siren {

void TrafficModeController::SetMode(int _modeIndex) {
    engine().service<PrefStore>().set_int(saved_state::kSelectedModeIndex, _modeIndex);
}

// Index 1 has no test of its own: it reaches the last line, as 0 or 7 would.
const char* TrafficModeController::highway_scene(int _levelIndex) {
    if (_levelIndex == 3) return scene_names::kHighwayRainy;
    if (_levelIndex == 2) return scene_names::kHighwayNight;
    return scene_names::kHighwaySunny;
}

void TrafficModeController::SelectLevel(int _levelIndex) {
    // The stored player car index goes back to 0 before the load is requested.
    engine().service<PrefStore>().set_int(saved_state::kSelectedPlayerCarIndex, 0);
    engine().service<SceneLoader>().load(highway_scene(_levelIndex), false,
                                         scene_names::kLoadScreen);
}

} // namespace siren

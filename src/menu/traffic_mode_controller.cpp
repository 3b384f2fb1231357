#include "menu/traffic_mode_controller.h"

#include "platform/loader/scene_loader.h"
#include "platform/prefs/pref_store.h"
#include "progress/saved_state.h"

namespace siren {

const char* TrafficModeController::highway_scene(int level_index) {
    switch (level_index) {
    case 3:
        return scene_names::kHighwayRainy;
    case 2:
        return scene_names::kHighwayNight;
    default:
        return scene_names::kHighwaySunny;
    }
}

void TrafficModeController::SetMode(int _modeIndex) {
    engine().service<PrefStore>().set_int(saved_state::kSelectedModeIndex, _modeIndex);
}

void TrafficModeController::SelectLevel(int _levelIndex) {
    engine().service<PrefStore>().set_int(saved_state::kSelectedPlayerCarIndex, 0);
    engine().service<SceneLoader>().load(highway_scene(_levelIndex), false,
                                         scene_names::kLoadScreen);
}

} // namespace siren

/*
 * Leaves the end screen by a scene load, each time after setting game time and audio running
 * again. Replay and next level both load the active scene by name; they differ only in the stored
 * level index.
 */
#include "race/end_screen_functions.h"

#include "platform/audio/audio_mixer.h"
#include "platform/loader/scene_loader.h"
#include "platform/prefs/prefs_system.h"
#include "progress/saved_state.h"
#include "race/end_level_script.h"

namespace siren {

void EndScreenFunctions::on_start() {
    // Selects which stored level index NextLevel reads and advances.
    gameplayType = engine().service<PrefStore>().get_int(saved_state::kGameplayType);
}

void EndScreenFunctions::resume_time_and_audio() {
    engine().set_time_scale(1.0f);
    engine().service<AudioMixer>().set_paused(false);
}

void EndScreenFunctions::GoHome() {
    resume_time_and_audio();
    engine().service<SceneLoader>().load(scene_names::kGarage, false, scene_names::kLoadScreen);
}

void EndScreenFunctions::Reply() {
    resume_time_and_audio();
    engine().service<SceneLoader>().load(engine().active_scene_name(), false,
                                         scene_names::kLoadScreen);
}

void EndScreenFunctions::NextLevel() {
    resume_time_and_audio();
    const int level =
        engine().service<PrefStore>().get_int(saved_state::current_selected_level(gameplayType));
    // Must precede the load, so the new scene finds the new index: in a world of 10 levels, 3
    // becomes 4 and 9 becomes 0.
    advance_to_next_level(engine(), gameplayType, level);
    engine().service<SceneLoader>().load(engine().active_scene_name(), false,
                                         scene_names::kLoadScreen);
}

} // namespace siren

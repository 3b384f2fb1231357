#include "race/end_screen_functions.h"

#include "platform/audio/audio_mixer.h"
#include "platform/loader/scene_loader.h"
#include "platform/prefs/prefs_system.h"
#include "race/end_level_script.h"

namespace siren {

void EndScreenFunctions::on_start() { gameplayType = prefs(engine()).get_int("GameplayType"); }

void EndScreenFunctions::resume_time_and_audio() {
    engine().set_time_scale(1.0f);
    if (AudioMixer* mixer = engine().system<AudioMixer>()) mixer->set_paused(false);
}

void EndScreenFunctions::GoHome() {
    resume_time_and_audio();
    SceneLoader::instance(engine()).load(EndLevelScript::kGarageScene, false,
                                         EndLevelScript::kLoadingScene);
}

void EndScreenFunctions::Reply() {
    resume_time_and_audio();
    SceneLoader::instance(engine()).load(engine().active_scene_name(), false,
                                         EndLevelScript::kLoadingScene);
}

void EndScreenFunctions::NextLevel() {
    resume_time_and_audio();
    const int level = prefs(engine()).get_int("current_selected_level" + std::to_string(gameplayType));
    advance_to_next_level(engine(), gameplayType, level);
    SceneLoader::instance(engine()).load(engine().active_scene_name(), false,
                                         EndLevelScript::kLoadingScene);
}

} // namespace siren

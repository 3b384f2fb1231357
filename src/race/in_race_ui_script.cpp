/*
 * Moves a run between driving, paused and ended. on_update polls sight and the back key, then uses
 * m_ended and m_paused to choose between PauseRun, ResumeRun and the garage. set_paused changes
 * the flag, the time scale and the mixer together, so PauseRun, ResumeRun and on_disable go
 * through it to keep the three in step. ShowEndScreen raises m_ended, which blocks pausing from
 * then on; nothing in this class lowers it again.
 */
#include "race/in_race_ui_script.h"

#include "ads/ads_manager.h"
#include "platform/ads/ad_service.h"
#include "platform/audio/audio_mixer.h"
#include "platform/car/car_controller.h"
#include "platform/core/assert.h"
#include "platform/input/input.h"
#include "platform/loader/scene_loader.h"
#include "progress/saved_state.h"
#include "race/score_creator.h"

namespace siren {

void InRaceUIScript::check_wiring() const {
    SIREN_ASSERT(m_EndScene, "InRaceUIScript: the end screen is not set");
}

void InRaceUIScript::on_start() {
    if (m_EndScene) m_EndScene->set_active(false);
}

void InRaceUIScript::on_update() {
    Input& input = engine().service<Input>();
    const AdService* ads = engine().find_service<AdService>();
    const bool card = ads && ads->covering();
    // m_paused keeps this from pausing again on each frame spent out of sight. A covering ad is
    // excepted, so losing sight during one does not open the exit question.
    if (!input.in_sight() && !m_paused && !m_ended && !card) PauseRun();
    if (!input.back_down()) return;
    if (m_ended) {
        LoadScene(scene_names::kGarage);
        return;
    }
    if (m_paused)
        ResumeRun();
    else
        PauseRun();
}

void InRaceUIScript::on_disable() {
    // A run left while paused leaves nothing paused behind it.
    if (m_paused) set_paused(false);
}

void InRaceUIScript::set_paused(bool paused) {
    m_paused = paused;
    engine().set_time_scale(paused ? 0.0f : 1.0f);
    if (auto* mixer = engine().find_service<AudioMixer>()) mixer->set_paused(paused);
}

void InRaceUIScript::PauseRun() {
    if (m_ended) return;
    if (m_ExitMessage) m_ExitMessage->set_active(true);
    set_paused(true);
}

void InRaceUIScript::ResumeRun() {
    if (m_ExitMessage) m_ExitMessage->set_active(false);
    // Without this test, a resume with no pause open would still force the time scale to 1 and
    // unpause the mixer.
    if (m_paused) set_paused(false);
}

void InRaceUIScript::ToggleObject(Ref<GameObject> target) {
    if (target) target->set_active(!target->active_self());
}

void InRaceUIScript::LoadScene(std::string sceneName) {
    if (m_paused) ResumeRun(); // the next scene starts running
    engine().service<SceneLoader>().load(sceneName, false, scene_names::kLoadScreen);
}

void InRaceUIScript::ShowEnd() {
    if (AdsManager* ads = AdsManager::instance.get()) ads->showInterstitialFakeReward();
    ShowEndScreen();
}

void InRaceUIScript::ShowEndScreen() {
    if (m_paused) ResumeRun();
    if (!m_EndScene) {
        engine().log().error("InRaceUIScript: the end screen is not set");
        return;
    }
    m_EndScene->set_active(true);
    // Set before the car and score lookups, so a return at either one still leaves the back key
    // leading to the garage.
    m_ended = true;
    GameObject* player = engine().find_with_tag("Player");
    CarController* car = player ? player->get<CarController>() : nullptr;
    if (!car) {
        engine().log().error("InRaceUIScript: no player car");
        return;
    }
    if (car->is_engine_running()) {
        car->stop_engine();
        DriveInput input = car->input();
        input.throttle = 0.0f;
        car->set_input(input);
    } else {
        car->start_engine();
    }
    GameObject* controller = engine().find("ScoreController");
    ScoreCreator* score = controller ? controller->get<ScoreCreator>() : nullptr;
    if (!score) {
        engine().log().error("InRaceUIScript: no ScoreController with a ScoreCreator");
        return;
    }
    // One run, one payout: showing the end screen again must not pay the same run twice.
    if (m_payouts > 0) return;
    score->AddMoney();
    // Counted after AddMoney: a call that returned early for want of a car or a score has not used
    // up the payout, and a later call can still pay.
    ++m_payouts;
}

} // namespace siren

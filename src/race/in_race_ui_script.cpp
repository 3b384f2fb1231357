/*
 * Hides the end screen at the start, lets the back key flip the exit question, and closes the run
 * by showing the end screen, switching the car's engine and having the ScoreCreator pay. ShowEnd
 * only puts an ad request before ShowEndScreen.
 */
#include "race/in_race_ui_script.h"

#include "ads/ads_manager.h"
#include "platform/car/car_controller.h"
#include "platform/input/input.h"
#include "platform/loader/scene_loader.h"
#include "progress/saved_state.h"
#include "race/score_creator.h"

namespace siren {

void InRaceUIScript::on_start() {
    if (m_EndScene) m_EndScene->set_active(false);
}

void InRaceUIScript::on_update() {
    if (engine().service<Input>().back_down()) ToggleObject(m_ExitMessage);
}

void InRaceUIScript::ToggleObject(Ref<GameObject> target) {
    if (target) target->set_active(!target->active_self());
}

void InRaceUIScript::LoadScene(std::string sceneName) {
    engine().service<SceneLoader>().load(sceneName, false, scene_names::kLoadScreen);
}

void InRaceUIScript::ShowEnd() {
    // The ad call's result is ignored: the end screen follows whether or not an ad was shown.
    if (AdsManager* ads = AdsManager::instance.get()) ads->showInterstitialFakeReward();
    ShowEndScreen();
}

void InRaceUIScript::ShowEndScreen() {
    if (!m_EndScene) {
        engine().log().error("InRaceUIScript: the end screen is not set");
        return;
    }
    m_EndScene->set_active(true);
    // Set before the lookups below, so ended() is true even if a missing car or ScoreCreator stops
    // the call before the payout.
    m_ended = true;
    GameObject* player = engine().find_with_tag("Player");
    CarController* car = player ? player->get<CarController>() : nullptr;
    if (!car) {
        engine().log().error("InRaceUIScript: no player car");
        return;
    }
    if (car->is_engine_running()) {
        car->stop_engine();
        // The whole input is read back and only the throttle cleared, so the other controls keep
        // their values.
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
    // Counted only once AddMoney has been reached, so a call that returned early leaves the payout
    // open for a later one.
    ++m_payouts;
}

} // namespace siren

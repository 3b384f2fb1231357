#include "race/end_level_script.h"

#include "ads/ads_manager.h"
#include "platform/audio/audio_mixer.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/core/assert.h"
#include "platform/input/input.h"
#include "platform/loader/scene_loader.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/prefs_system.h"
#include "platform/prefs/saturating.h"
#include "platform/social/social_sdk.h"
#include "platform/system/system_services.h"
#include "platform/ui/text.h"
#include "progress/career_manager.h"
#include "progress/saved_state.h"
#include "progress/star_rule.h"
#include "race/check_point_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace siren {

void EndLevelScript::check_wiring() const {
    SIREN_ASSERT(endScreen, "EndLevelScript: the end screen is not set");
}

namespace {
std::string level_key(int gameplay_type) {
    return saved_state::current_selected_level(gameplay_type);
}
int offer_interstitial() {
    AdsManager* ads = AdsManager::instance.get();
    return ads ? ads->showInterstitialFakeReward() : 0;
}
} // namespace

void advance_to_next_level(Engine& engine, int gameplay_type, int level) {
    PrefStore& store = engine.service<PrefStore>();
    CareerManager* career = CareerManager::Instance.get();
    if (!career) {
        store.set_int(level_key(gameplay_type), saturating_add(level, 1));
        return;
    }
    const int count = career->GetWorldLevelsNumber(career->CurrentWorldId);
    if (level + 1 < count) {
        store.set_int(level_key(gameplay_type), level + 1);
        return;
    }
    // The world's last level: on to the next world's first, or the first level again after
    // the last world, so the next scene always shows a level.
    const int worlds = static_cast<int>(career->WorldsLevelsNumber.size());
    if (career->CurrentWorldId + 1 < worlds) career->CurrentWorldId += 1;
    store.set_int(level_key(gameplay_type), 0);
}

void EndLevelScript::on_start() {
    gameplayType = engine().service<PrefStore>().get_int(saved_state::kGameplayType);
}

void EndLevelScript::on_fixed_update() {
    // A respawned car is let go after its freeze in physics steps, not at a frame: when it
    // drives on must not depend on the frame rate.
    if (m_unfreeze_steps > 0 && --m_unfreeze_steps == 0) Unfrze();
    if (isEnded) return;
    count_race_step();
    // The end countdown counts physics steps too: where the run ends must not depend on the
    // frame it is seen in.
    if (!isCounting) return;
    const long per_second = std::max(1L, std::lround(1.0f / engine().time().fixed_delta_time));
    if (++m_count_steps < per_second) return;
    m_count_steps = 0;
    --count;
    if (countScreenText) {
        char buf[12];
        const auto r = std::to_chars(buf, buf + sizeof buf, count);
        countScreenText->set_text(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    }
    if (count > 0) return;
    EndLevel();
    isCounting = false;
}

void EndLevelScript::count_race_step() {
    // The race clock starts when the countdown shows the driving controls and counts physics
    // steps, the steps the car drives in, so a run's time does not depend on the frame rate.
    if (m_race_steps < 0) {
        if (raceStartSeconds > 0.0f) {
            // Counted with the player's driver: the first step the car is driven in.
            const auto start = static_cast<std::uint64_t>(
                std::lround(raceStartSeconds / engine().time().fixed_delta_time));
            if (engine().service<Input>().scene_steps() < start) return;
        } else if (Transform* controls = transform().find("UiCanvas");
                   controls && !controls->game_object().active_self()) {
            return;
        }
        m_race_steps = 0;
    }
    ++m_race_steps;
}

float EndLevelScript::race_time() const {
    if (m_race_steps < 0) return 0.0f;
    if (isEnded) return m_finish_time;
    return static_cast<float>(static_cast<double>(m_race_steps) *
                              static_cast<double>(engine().time().fixed_delta_time));
}

int EndLevelScript::stars_for(float seconds, int hits) const {
    return level_stars(saved_state::gameplay_type(gameplayType), seconds, parTime, hits);
}

void EndLevelScript::EndLevel() {
    end_level(false);
}

void EndLevelScript::end_level(bool skip) {
    // A level pays once per run, however often the finish is entered or a countdown ends.
    if (isEnded) return;
    m_finish_time = race_time();
    isEnded = true;
    m_skipped = skip;
    PrefStore& store = engine().service<PrefStore>();
    const int level = store.get_int(level_key(gameplayType));
    // A skipped level was not driven to its end: the clock at the skip earns nothing.
    m_stars = skip ? 0 : stars_for(m_finish_time, hitsTaken);
    if (replaying) {
        // A recording watched again was paid when it was driven: its end shows the end screen
        // and nothing more (watching a replay to its end again and again earns nothing).
        char line[96];
        std::snprintf(line, sizeof line, "Replay of level %d ended at %.2f s", level + 1,
                      static_cast<double>(m_finish_time));
        engine().log().info(line);
        if (endScreen) endScreen->set_active(true);
        return;
    }
    if (CareerManager* career = CareerManager::Instance.get()) {
        career->SetLevelLockedState(level + 1, 1);
        // A better run raises the stars; a worse one never lowers them.
        if (m_stars > career->GetLevelStars(level)) career->SetLevelStars(level, m_stars);
    } else {
        engine().log().error("EndLevelScript: no career service; the next level stays locked");
    }
    store.set_int(saved_state::kMoney, saturating_add(store.get_int(saved_state::kMoney), kReward));
    ++m_payouts;
    // A level driven to its end lets interstitials come; a skipped one does not.
    if (AdsManager* ads = AdsManager::instance.get(); ads && !skip) ads->LevelFinished();
    char line[160];
    if (skip)
        std::snprintf(line, sizeof line, "Level %d skipped: no stars, money %d", level + 1,
                      store.get_int(saved_state::kMoney));
    else
        std::snprintf(line, sizeof line, "Level %d finished in %.2f s: %d star%s, money %d",
                      level + 1, static_cast<double>(m_finish_time), m_stars,
                      m_stars == 1 ? "" : "s", store.get_int(saved_state::kMoney));
    engine().log().info(line);
    if (endScreen)
        endScreen->set_active(true);
    else
        engine().log().error("EndLevelScript: the end screen is not set");
}

void EndLevelScript::ResetCount() {
    if (isCounting || isEnded) return;
    count = 3;
    isCounting = true;
    m_count_steps = 0;
}

void EndLevelScript::load(const char* scene) {
    engine().service<SceneLoader>().load(scene, false, scene_names::kLoadScreen);
}

void EndLevelScript::NextLevel() {
    const int level = engine().service<PrefStore>().get_int(level_key(gameplayType));
    advance_to_next_level(engine(), gameplayType, level);
    offer_interstitial();
    SocialSdk& social = engine().service<SocialSdk>();
    if (social.is_initialized()) social.log_app_event("Level" + std::to_string(level));
    load(scene_names::kRamps);
}

void EndLevelScript::RestartLevel() {
    offer_interstitial();
    load(scene_names::kRamps);
}

void EndLevelScript::GoGarage() {
    offer_interstitial();
    load(scene_names::kGarage);
}

void EndLevelScript::SkipLevel() {
    AdsManager* ads = AdsManager::instance.get();
    // The skip comes when the ad's card closes, after its countdown.
    if (ads)
        ads->ShowRewardedAd([self = Ref<EndLevelScript>(this)] {
            if (self) self->RewardedLevelSkipFinish(true);
        });
}

void EndLevelScript::RewardedLevelSkipFinish(bool) {
    if (engine().service<PrefStore>().get_int(level_key(gameplayType)) >= kSkipLimit) return;
    end_level(true);
    NextLevel();
}

void EndLevelScript::Pause() {
    engine().service<AudioMixer>().set_paused(true);
    engine().set_time_scale(0.0f);
}

void EndLevelScript::ResumePause() {
    engine().service<AudioMixer>().set_paused(false);
    engine().set_time_scale(1.0f);
}

bool faces_back(Quat rotation) {
    // std::nearbyint rounds halves to the even neighbour in the default rounding mode:
    // w = -0.5 gives -0 (not negative) and a yaw of 180.5 gives 180 (not above 180).
    // The yaw read back from a float rotation is off by some millionths of a degree; snapped to
    // a thousandth, a checkpoint placed at 180.5 reads 180.5 and rounds to 180 as it should.
    const float yaw = std::round(euler_from_quat(rotation).y * 1000.0f) / 1000.0f;
    return std::nearbyint(rotation.w) < 0.0f && std::nearbyint(yaw) > 180.0f;
}

void EndLevelScript::RespawnPlayer() {
    CarController* car = engine().service<CarSceneManager>().active_car();
    if (!car) return;
    CheckPointManager* manager = CheckPointManager::Instance.get();
    Transform* c = manager ? manager->GetCheckPointTransform() : nullptr;
    if (!c) c = car->transform().parent();
    if (!c) {
        engine().log().error(
            "EndLevelScript: the player car has neither a checkpoint nor a spawn point");
        return;
    }
    if (faces_back(c->rotation())) {
        const Vec3 e = c->euler_angles();
        c->set_euler_angles({e.x, e.y - 180.0f, e.z});
    }
    car->transform().set_position(c->position());
    car->transform().set_rotation(c->rotation());
    auto* body = car->game_object().get<Rigidbody>();
    if (!body) {
        engine().log().error("EndLevelScript: the player car has no rigid body");
        return;
    }
    body->set_velocity({0.0f, 0.0f, 0.0f});
    // A tumbling car must not resume its spin when it is let go.
    body->set_angular_velocity({0.0f, 0.0f, 0.0f});
    body->set_constraints(RigidbodyConstraints::FreezeAll);
    ++m_respawns;
    m_unfreeze_steps =
        std::max(1L, std::lround(kRespawnFreezeSeconds / engine().time().fixed_delta_time));
}

void EndLevelScript::Unfrze() {
    CarController* car = engine().service<CarSceneManager>().active_car();
    if (!car) return;
    if (auto* body = car->game_object().get<Rigidbody>())
        body->set_constraints(RigidbodyConstraints::None);
}

void EndLevelScript::LoadURL(const std::string& url) {
    engine().service<SystemServices>().open_url(url);
}

} // namespace siren

/*
 * Runs the fail screen: enabling it shows either the continue offer or the lose panel, and a
 * continue reaches Respawn from an ad's callback or from RewardedFinish. Respawn reads the stored
 * gameplay type, then either restarts the level through the controls canvas or closes the screen
 * and has els respawn the car. showRewardedFirst carries the choice of panel from one opening to
 * the next.
 */
#include "race/rewarded_ads.h"

#include "ads/ads_manager.h"
#include "platform/car/touch_drive_panel.h"
#include "platform/core/assert.h"
#include "platform/prefs/prefs_system.h"
#include "progress/saved_state.h"
#include "race/end_level_script.h"

namespace siren {

void RewardedAds::check_wiring() const {
    SIREN_ASSERT(ControlsCanvas, "RewardedAds: ControlsCanvas is not set");
    SIREN_ASSERT(els, "RewardedAds: els is not set");
}

namespace {
// An unset object is skipped silently, so the panels and the popup are optional, while els and
// ControlsCanvas are asserted.
void set_active(Ref<GameObject>& o, bool active) {
    if (o) o->set_active(active);
}
} // namespace

void RewardedAds::on_enable() {
    if (showRewardedFirst) {
        set_active(endLevel, false);
        set_active(counterAnimationPanel, true);
    } else {
        ForceShowLose();
    }
}

void RewardedAds::StartContinue() {
    AdsManager* ads = AdsManager::instance.get();
    // The continue comes when the ad's card closes, after its countdown.
    if (ads)
        ads->ShowRewardedAd([self = Ref<RewardedAds>(this)] {
            if (self) self->Respawn();
        });
}

void RewardedAds::Respawn() {
    // Counted before any reference is tested, so a call that ends in an error log counts too.
    ++m_continues;
    const int type = engine().service<PrefStore>().get_int(saved_state::kGameplayType);
    if (saved_state::gameplay_type(type) == GameplayType::Bumps) {
        if (!ControlsCanvas) {
            engine().log().error("RewardedAds: ControlsCanvas is not set");
            return;
        }
        // The two lookups are independent: a missing EndLevelScript is logged and the touch panel
        // is still resumed.
        if (auto* level = ControlsCanvas->get<EndLevelScript>())
            level->RestartLevel();
        else
            engine().log().error("RewardedAds: no EndLevelScript on ControlsCanvas");
        if (auto* touch = ControlsCanvas->get_in_children<TouchDrivePanel>(true))
            touch->resume();
        else
            engine().log().error("RewardedAds: no touch-button panel on ControlsCanvas");
        return;
    }
    set_active(noInternetPopup, false);
    game_object().set_active(false);
    if (!els) {
        engine().log().error("RewardedAds: els is not set");
        return;
    }
    els->RespawnPlayer();
}

void RewardedAds::RewardedFinish(bool completed) {
    if (completed) {
        Respawn();
        return;
    }
    set_active(endLevel, true);
    set_active(counterAnimationPanel, false);
}

void RewardedAds::ForceShowLose() {
    set_active(counterAnimationPanel, false);
    set_active(endLevel, true);
    showRewardedFirst = true;
}

void RewardedAds::ShowNoInternet() {
    set_active(noInternetPopup, true);
}
void RewardedAds::hideNoInternet() {
    set_active(noInternetPopup, false);
}

} // namespace siren

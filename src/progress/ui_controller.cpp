/*
 * Runs the menu on top of the preference store, which holds the balance, the owned cars and the
 * player's choices. Start-up goes in a fixed order: the selected car is checked, first-run values
 * are filled in when needed, and GameInit then shows the result. Balance changes are written to
 * the store, and the label follows because it is read back from there every frame. Rewarded ads
 * answer through callbacks that end in SetMoney or RewardedWatchVideoCarFinish, and garage
 * purchases act on the car the carousel shows at that moment.
 */
#include "progress/ui_controller.h"

#include "ads/ads_manager.h"
#include "platform/ads/ad_service.h"
#include "platform/audio/audio_mixer.h"
#include "platform/core/assert.h"
#include "platform/loader/scene_loader.h"
#include "platform/prefs/prefs_system.h"
#include "platform/prefs/saturating.h"
#include "platform/scene/quality.h"
#include "platform/system/system_services.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "progress/color_record.h"
#include "progress/count_rewarded_car_video.h"
#include "progress/garage_carousel.h"
#include "progress/saved_state.h"

#include <charconv>

namespace siren {

// The personalised-ads toggle is not asserted, since GameInit works without it.
void UIController::check_wiring() const {
    SIREN_ASSERT(m_TOSPanel, "UIController: the consent panel is not set");
    SIREN_ASSERT(m_MoneyText, "UIController: the money label is not set");
    SIREN_ASSERT(m_GarageScene, "UIController: the garage screen is not set");
    SIREN_ASSERT(m_ShopScene, "UIController: the shop screen is not set");
    SIREN_ASSERT(m_SettingsPanel, "UIController: the settings panel is not set");
}

void UIController::on_create() {
    instance = this;
}

// The mixer is shared by the whole engine, so a volume or pause left on it by an earlier scene
// would otherwise carry over into the menu.
void UIController::on_enable() {
    AudioMixer& mixer = engine().service<AudioMixer>();
    mixer.set_listener_volume(1.0f);
    mixer.set_paused(false);
}

void UIController::on_start() {
    PrefStore& store = engine().service<PrefStore>();
    engine().set_target_frame_rate(1000);
    // The player's chosen car stays chosen across visits; only a car that is not (or no longer)
    // owned falls back to the first car, which every player owns.
    const int selected = store.get_int(saved_state::kCarSelectedIndex);
    // The range tests come first so that the ownership key is only built for a valid car index. On
    // a first run car 0 is not owned yet; it is selected here and marked as owned by
    // GameInitFirstTime below.
    if (selected < 0 || selected >= saved_state::kCarCount ||
        store.get_int(saved_state::is_car_bought(selected)) != 1)
        store.set_int(saved_state::kCarSelectedIndex, 0);
    // The name is made only when the key is missing, so later starts keep it.
    if (!store.has_key(saved_state::kPlayerName))
        store.set_string(saved_state::kPlayerName,
                         "Player" + std::to_string(engine().random().range(1000, 9999)));
    lastScreen = m_GarageScene;
    // Must run before GameInit, which puts the starting balance on the label. A stored value below
    // 4 counts as a first run, so raising kFirstRunDone would run the initialisation again for
    // existing players and reset their car colours, suspension and quality.
    if (store.get_int(saved_state::kFirstRun) < kFirstRunDone) GameInitFirstTime();
    GameInit();
    // Saturating, so the count stays at the integer maximum instead of wrapping to a negative
    // number.
    store.set_int(saved_state::kSessionNumber,
                  saturating_add(store.get_int(saved_state::kSessionNumber), 1));
}

void UIController::GameInitFirstTime() {
    PrefStore& store = engine().service<PrefStore>();
    store.set_int(saved_state::locked_wheels(0), 1);
    // Tests for the key and not for the value, so a player who has spent everything keeps a
    // balance of 0 and does not get 5000 again.
    if (!store.has_key(saved_state::kMoney)) store.set_int(saved_state::kMoney, kStartingMoney);
    store.set_int(saved_state::is_car_bought(0), 1);
    for (int c = 0; c < saved_state::kCarCount; ++c) {
        write_color(store, saved_state::car_color(c), Color::white());
        store.set_float(saved_state::front_suspension(c), 0.2f);
        store.set_float(saved_state::rear_suspension(c), 0.2f);
    }
    // The level is both stored and applied, because writing the preference alone would not change
    // the running engine.
    store.set_int(saved_state::kQualitySettings, kQualityFirstRun);
    engine().set_quality_level(kQualityFirstRun);
    // Written last, so the mark is set only after the values above are in place.
    store.set_int(saved_state::kFirstRun, kFirstRunDone);
}

void UIController::GameInit() {
    show_money();
    PrefStore& store = engine().service<PrefStore>();
    // Has to be tested before the key is written below; from the second start on the key exists
    // and the panel no longer opens by itself.
    if (!store.has_key(saved_state::kGdpr)) {
        if (m_TOSPanel)
            m_TOSPanel->set_active(true);
        else
            engine().log().error("UIController: the consent panel is not set");
    }
    store.set_int(saved_state::kGdpr, 1);
    // The consent panel shows the stored choice, and the ad service gets it at every start.
    const bool personalized = store.get_int(saved_state::kPersonalizedAds) == 1;
    // Set without notifying, so that showing the stored value is not taken for a tap by the
    // player, which would store a choice that was never made.
    if (m_PersonalizedAdsToggle) m_PersonalizedAdsToggle->set_is_on_without_notify(personalized);
    // Without a stored choice the service is left at its own setting, even though the toggle then
    // shows off.
    if (store.has_key(saved_state::kPersonalizedAds))
        if (AdService* service = engine().find_service<AdService>())
            service->set_personalized_ads(personalized);
}

void UIController::show_money() {
    if (!m_MoneyText) {
        engine().log().error("UIController: the money label is not set");
        return;
    }
    // Formatted on the stack: the label is refreshed every frame and must not allocate.
    char buf[16];
    // The longest 32-bit value, -2147483648, takes 11 characters, so 16 are enough and the error
    // code can be ignored. to_chars writes no terminating zero, which is why the text is passed
    // with its length.
    const auto [end, ec] = std::to_chars(
        buf, buf + sizeof buf, engine().service<PrefStore>().get_int(saved_state::kMoney));
    (void)ec;
    m_MoneyText->set_text(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

void UIController::on_update() {
    // The test here keeps a missing label from logging the error in show_money every frame.
    if (m_MoneyText) show_money();
}

void UIController::SetMoney(int amount, int type) {
    PrefStore& store = engine().service<PrefStore>();
    int money = store.get_int(saved_state::kMoney);
    // With a balance of 5000, a charge of 5000 is accepted and leaves 0, while one of 5001 is
    // refused and nothing is stored.
    if (type == 1) {
        // A charge the balance cannot cover is refused: the balance never goes below 0.
        if (amount > money) {
            engine().log().warning("UIController: a charge of " + std::to_string(amount) +
                                   " is more than the balance " + std::to_string(money) +
                                   "; refused");
            show_money();
            return;
        }
        money = saturating_sub(money, amount);
    } else if (type == 0)
        money = saturating_add(money, amount);
    store.set_int(saved_state::kMoney, money);
    show_money();
}

void UIController::load_scene(const std::string& sceneName) {
    // Kept in the member because InterstitialClosed takes no argument and reads the scene to load
    // from here.
    scene_name = sceneName;
    AdsManager* ads = AdsManager::instance.get();
    if (!ads) engine().log().warning("UIController: no ad controller; loading without an ad");
    if (ads && ads->showInterstitialFakeReward() == 1) {
        InterstitialClosed();
        return;
    }
    engine().service<SceneLoader>().load(sceneName, false, scene_names::kLoadScreen);
}

void UIController::InterstitialClosed() {
    engine().service<SceneLoader>().load(scene_name, false, scene_names::kLoadScreen);
}

void UIController::ExitGame() {
    engine().service<SystemServices>().quit();
}

void UIController::HideShowAcceptTOS() {
    if (m_TOSPanel)
        m_TOSPanel->set_active(!m_TOSPanel->active_self());
    else
        engine().log().error("UIController: the consent panel is not set");
    if (m_SettingsPanel) m_SettingsPanel->set_active(false);
}

void UIController::ShowGarageScreen() {
    // Hiding both screens first means that at most one of the two is active afterwards.
    hide_all();
    if (!m_GarageScene) {
        engine().log().error("UIController: the garage screen is not set");
        return;
    }
    m_GarageScene->set_active(true);
    lastScreen = m_GarageScene;
}

// Does not touch lastScreen, so Close leads from the shop back to the garage.
void UIController::ShowShopScreen() {
    hide_all();
    if (!m_ShopScene) {
        engine().log().error("UIController: the shop screen is not set");
        return;
    }
    m_ShopScene->set_active(true);
}

void UIController::hide_all() {
    if (m_GarageScene) m_GarageScene->set_active(false);
    if (m_ShopScene) m_ShopScene->set_active(false);
}

void UIController::Close() {
    hide_all();
    if (GameObject* last = lastScreen.get()) last->set_active(true);
}

void UIController::HideShowSettingsPanel() {
    if (!m_SettingsPanel) {
        engine().log().error("UIController: the settings panel is not set");
        return;
    }
    m_SettingsPanel->set_active(!m_SettingsPanel->active_self());
}

void UIController::HideShowExitGamePanel() {
    if (m_SettingsPanel) m_SettingsPanel->set_active(false);
}

void UIController::HideShowFacebookPanel() {
    if (m_SettingsPanel) m_SettingsPanel->set_active(false);
}

void UIController::HideShowRatingPanel() {
    if (m_SettingsPanel) m_SettingsPanel->set_active(false);
}

void UIController::HideShowVideoPanel() {
    if (m_SettingsPanel) m_SettingsPanel->set_active(false);
}

void UIController::ShowHide(GameObject* go) {
    if (go) go->set_active(!go->active_self());
}

void UIController::GoToLink(const std::string& link) {
    engine().service<SystemServices>().open_url(link);
}

void UIController::TogglePersonalizedAds(bool allowed) {
    // Stored before the service is looked up, so that a choice made without a service is still
    // handed over by GameInit at a later start.
    engine().service<PrefStore>().set_int(saved_state::kPersonalizedAds, allowed ? 1 : 0);
    if (AdService* service = engine().find_service<AdService>())
        service->set_personalized_ads(allowed);
    else
        engine().log().warning(
            "UIController: no ad service; the personalised-ads choice is stored only");
}

void UIController::ShowRewardedVideo() {
    AdsManager* ads = AdsManager::instance.get();
    if (ads)
        ads->ShowRewardedAd([self = Ref<UIController>(this)] {
            if (self) self->SetMoney(kRewardedVideoMoney, 0);
        });
}

void UIController::CompleteRewardedVideo(bool completed) {
    if (completed) SetMoney(kRewardedVideoMoney, 0);
}

// An index outside the table gets the default price: with three entries, car 3 and car -1 both
// cost 50000. The test for a negative index precedes the cast to an unsigned type.
int UIController::car_price(int car) const {
    return car >= 0 && static_cast<std::size_t>(car) < CarPrices.size()
               ? CarPrices[static_cast<std::size_t>(car)]
               : kCarPrice;
}

void UIController::BuyCar() {
    PrefStore& store = engine().service<PrefStore>();
    const int money = store.get_int(saved_state::kMoney);
    const int car = GarageCarousel::carIndex;
    const int price = car_price(car);
    // A balance equal to the price is enough and leaves 0. When it is short, nothing is stored and
    // only the shop opens.
    if (money < price) {
        if (m_ShopScene)
            m_ShopScene->set_active(true);
        else
            engine().log().error("UIController: the shop screen is not set");
        return;
    }
    // Plain subtraction is enough after the check above, and on_update brings the new balance to
    // the label.
    store.set_int(saved_state::kMoney, money - price);
    store.set_int(saved_state::is_car_bought(car), 1);
    if (GameObject* panel = engine().find(kBuyCarPanel)) panel->set_active(false);
    store.set_int(saved_state::kCarSelectedIndex, car);
}

void UIController::WatchVideoToUnlockCar() {
    AdsManager* ads = AdsManager::instance.get();
    if (ads)
        ads->ShowRewardedAd([self = Ref<UIController>(this)] {
            if (self) self->RewardedWatchVideoCarFinish(true);
        });
}

void UIController::RewardedWatchVideoCarFinish(bool /*completed*/) {
    PrefStore& store = engine().service<PrefStore>();
    // Read when the ad has finished, so the credit goes to the car on the carousel at that time.
    const int car = GarageCarousel::carIndex;
    const std::string key = saved_state::is_car_bought_with_rewarded(car);
    const int count = store.get_int(key);
    // The stored count covers earlier ads only. The first four ads find 0 to 3 and store 1 to 4;
    // the fifth finds 4, which is more than 5 - 2 = 3, and unlocks the car. The count itself then
    // stays at 4.
    if (count > kVideosToUnlock - 2) {
        store.set_int(saved_state::is_car_bought(car), 1);
        store.set_int(saved_state::kCarSelectedIndex, car);
        if (GameObject* panel = engine().find(kBuyCarPanel)) panel->set_active(false);
    } else {
        store.set_int(key, count + 1);
    }
    // Comes after the store is updated, so a counter that reads the store sees the new count.
    if (CountRewardedCarVideo* counter = CountRewardedCarVideo::instance.get())
        counter->ShowVideoCountRewarded();
}

// Only stores the flag; loading the scene is a separate call.
void UIController::SetFreeRoam() {
    engine().service<PrefStore>().set_int(saved_state::kFreeRoam, 1);
}

} // namespace siren

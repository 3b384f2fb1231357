#pragma once
// The menu controller: runs the menu's start-up (car 0 selected, a player name made once, the
// first-run initialisation of the saved state, the consent panel at the very first start, the
// start-up count), keeps the money label up to date, changes the balance, and loads scenes from
// menu buttons through the loading screen.

#include "platform/scene/engine.h"

#include <string>
#include <vector>

namespace siren {

namespace ui {
class Text;
class Toggle;
} // namespace ui

class UIController final : public Behaviour {
public:
    /// The controller of the current menu scene; set on creation.
    inline static Ref<UIController> instance;

    Ref<ui::Text> m_MoneyText;
    Ref<GameObject> m_GarageScene;
    Ref<GameObject> lastScreen;
    Ref<GameObject> m_TOSPanel;
    Ref<GameObject> m_ShopScene;
    Ref<GameObject> m_SettingsPanel;
    /// The consent panel's personalised-ads switch; shows the stored choice at start.
    Ref<ui::Toggle> m_PersonalizedAdsToggle;

    /// The garage's buy panel, found by this name by the purchase handlers.
    static constexpr const char* kBuyCarPanel = "BuyCarPanel";
    /// What a car costs in the garage when CarPrices names no price for it.
    static constexpr int kCarPrice = 50000;
    /// What each garage car costs, by car index (the garage's table, set by its builder).
    std::vector<int> CarPrices;
    /// Ads that unlock a car.
    static constexpr int kVideosToUnlock = 5;
    /// Paid for a shown ad from the menu.
    static constexpr int kRewardedVideoMoney = 10000;

    static constexpr int kFirstRunDone = 4;
    static constexpr int kStartingMoney = 5000;

    /// Asserts the references the scene wires (see Component::check_wiring).
    void check_wiring() const override;
    void on_create() override;
    void on_enable() override;
    void on_start() override;
    void on_update() override;

    /// First-run values of the saved state; an existing balance is kept.
    void GameInitFirstTime();
    /// The balance label and the consent panel of the first start-up.
    void GameInit();
    /// type 0 adds `amount`, type 1 subtracts it, any other type leaves the balance; the result
    /// is stored either way. The balance saturates at the integer limits; a charge larger than
    /// the balance is refused (logged), so the balance never goes below 0.
    void SetMoney(int amount, int type);
    /// Offers an interstitial, then loads `sceneName` through the loading screen.
    void load_scene(const std::string& sceneName);
    void InterstitialClosed();
    void ExitGame();
    /// Inverts the consent panel's active state, then closes the settings panel.
    void HideShowAcceptTOS();

    // --- screens and panels ------------------------------------------------------------
    /// Shows the garage screen and makes it the screen Close returns to.
    void ShowGarageScreen();
    /// Shows the shop screen.
    void ShowShopScreen();
    /// Hides the garage and shop screens.
    void hide_all();
    /// Back to the last screen (the garage), when it still exists.
    void Close();
    void HideShowSettingsPanel();
    /// Each closes the settings panel; the panel it names is opened by the button's own wiring.
    void HideShowExitGamePanel();
    void HideShowFacebookPanel();
    void HideShowRatingPanel();
    void HideShowVideoPanel();
    /// Inverts the active state of `go` (nothing for an empty reference).
    void ShowHide(GameObject* go);
    /// Opens `link` with the system's handler; links it refuses are logged.
    void GoToLink(const std::string& link);
    /// The personalised-ads switch changed: stores the choice and hands it to the ad service.
    void TogglePersonalizedAds(bool allowed);
    /// The consent panel's accept: the consent is already stored at start-up.
    void SetTos() {}
    /// An ad for money: +10000 when one is shown, nothing otherwise.
    void ShowRewardedVideo();
    void CompleteRewardedVideo(bool completed);

    // --- garage purchases --------------------------------------------------------------
    /// What garage car `car` costs: its CarPrices entry, else kCarPrice.
    int car_price(int car) const;
    /// Buys the car on the carousel for its price, or opens the shop when the balance is short.
    void BuyCar();
    /// Shows an ad and counts it toward the car on the carousel.
    void WatchVideoToUnlockCar();
    /// Counts one shown ad; the fifth unlocks the car. The argument is not used.
    void RewardedWatchVideoCarFinish(bool completed);

    // --- modes -------------------------------------------------------------------------
    /// Marks the next world scene to start in free roam.
    void SetFreeRoam();

private:
    void show_money();

    std::string scene_name;
};

} // namespace siren

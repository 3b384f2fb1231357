#pragma once
// The menu controller: runs the menu's start-up (car 0 selected, a player name made once, the
// first-run initialisation of the saved state, the consent panel at the very first start, the
// start-up count), keeps the money label up to date, changes the balance, and loads scenes from
// menu buttons through the loading screen.

#include "platform/scene/engine.h"

#include <string>

namespace siren {

namespace ui {
class Text;
}

class UIController final : public Behaviour {
public:
    /// The controller of the current menu scene; set on creation.
    inline static Ref<UIController> instance;

    Ref<ui::Text> m_MoneyText;
    Ref<GameObject> m_GarageScene;
    Ref<GameObject> lastScreen;
    Ref<GameObject> m_TOSPanel;

    static constexpr int kFirstRunDone = 4;
    static constexpr int kStartingMoney = 5000;

    void on_create() override;
    void on_enable() override;
    void on_start() override;
    void on_update() override;

    /// First-run values of the saved state; an existing balance is kept.
    void GameInitFirstTime();
    /// The balance label and the consent panel of the first start-up.
    void GameInit();
    /// type 0 adds `amount`, type 1 subtracts it, any other type leaves the balance; the result
    /// is stored either way. The balance saturates at the integer limits.
    void SetMoney(int amount, int type);
    /// Offers an interstitial, then loads `sceneName` through the loading screen.
    void load_scene(const std::string& sceneName);
    void InterstitialClosed();
    void ExitGame();
    /// The consent panel's button: inverts the panel's active state.
    void HideShowAcceptTOS();

private:
    void show_money();

    std::string scene_name;
};

} // namespace siren

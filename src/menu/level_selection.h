#pragma once
// The level grid: pages through the current world's levels three at a time; a click on an
// unlocked cell stores it as the level to play and starts the world's scene.

#include "platform/scene/engine.h"

#include <functional>

namespace siren {

namespace ui {
class Button;
}

class LevelSelection final : public Behaviour {
public:
    int totalLevels = 0;
    Ref<ui::Button> previous_btn;
    Ref<ui::Button> next_btn;
    int gameplayType = 0;
    /// Optional: false for a level that cannot be played (its level file was refused); such a
    /// cell shows as unavailable and cannot be clicked. Empty: every level is available.
    std::function<bool(int gameplayType, int level)> levelAvailable;

    static constexpr const char* kCellTemplate = "cell";
    static constexpr const char* kGridName = "LevelsGrid";

    void on_enable() override;

    void SetGameplayType(int typeofGameplay);
    void SetWorldData(int levels);
    void NextPage();
    void PreviousPage();
    /// Rebuilds the current page from the saved state.
    void SetLevels();
    /// Shows the page buttons that lead somewhere.
    void NavigationState();
    void SelectedCell(GameObject& container, GameObject& cell, int index);
    void StartGame();
    void InterstitialClosed() {}

    int current_tab() const { return currentTab; }
    GameObject* container() const { return parent.get(); }

private:
    int currentTab = 0;
    Ref<GameObject> parent;
    int levelsPerTab = 3;
};

} // namespace siren

#pragma once
// Who gets the arrows, Enter and Escape during a race. While the player drives, the keys drive:
// the menu navigation is off and nothing is selected, so an arrow never lands on the pause
// button and Enter never presses it. While a panel is open (pause, end screen, fail screen)
// navigation reaches only the panel on top. Escape does one thing on each screen: it pauses a
// race, closes the top panel (the pause panel resumes), and goes from the end screen to the
// garage.

#include "platform/scene/engine.h"

#include <vector>

namespace siren {

class EndLevelScript;
class PauseMenu;

class RaceFocus final : public Behaviour {
public:
    Ref<EndLevelScript> level; ///< the end screen and the way to the garage
    Ref<PauseMenu> pause;      ///< the pause panel
    /// The panels that take the keys while open, bottom to top. Empty at start: the direct
    /// children of this object whose names end in "Panel" or "Screen" and that hold a button.
    std::vector<Ref<GameObject>> panels;

    void on_start() override;
    void on_update() override;
    void on_disable() override;

    /// The open panel on top, or nullptr while the player drives.
    GameObject* top_panel() const;
    /// What Escape (the back key) does now.
    void Back();

private:
    void apply_focus();
};

} // namespace siren

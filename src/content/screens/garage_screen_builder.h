#pragma once
// The garage screen: the top bar (title, balance, shop, gifts, settings), the shown car's name
// and figures, the carousel arrows, and PLAY.

#include "platform/scene/engine.h"

namespace siren {

class LevelPanel;
class UIController;
class VehicleSelect;

namespace ui {
class Button;
class Image;
class Text;
} // namespace ui

/// What the other garage builders hook onto.
struct GarageScreen {
    GameObject& top_bar; ///< over every menu screen
    GameObject& screen;  ///< the garage screen itself (UIController::m_GarageScene)
    GameObject& arrows;  ///< the carousel arrows
    GameObject& figures; ///< the car's figures panel
    ui::Text& name;
    ui::Text& status; ///< "CAR 4/10 · OWNED"
    ui::Button& shop; ///< the top bar's + beside the balance
    ui::Button& gifts;
    ui::Button& settings;
};

/// Builds the top bar and the garage screen on the menu canvas, binds the arrows to the
/// carousel and shows each car's name and figures as the carousel reaches it.
GarageScreen build_garage_screen(GameObject& canvas, UIController& controller,
                                 VehicleSelect& carousel);
/// Adds PLAY, which opens the level panel, to the garage screen; it is the carousel's PlayBtn.
ui::Button& add_play_button(GameObject& garage, LevelPanel& level_panel);

} // namespace siren

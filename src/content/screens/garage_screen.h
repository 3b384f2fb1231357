#pragma once
// The garage screen: the title and the balance over the garage, the car's name, and PLAY.

#include "platform/scene/engine.h"

namespace siren {

class LevelPanel;
class UIController;

/// Builds the top bar (title, balance) and the garage screen (car name and make-up) on the
/// menu canvas and hands them to the controller. Returns the garage screen.
GameObject& build_garage_screen(GameObject& canvas, UIController& controller);
/// Adds the PLAY button, which opens the level panel, to the garage screen.
void add_play_button(GameObject& garage, LevelPanel& level_panel);

} // namespace siren

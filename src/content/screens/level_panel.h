#pragma once
// The level panel: the family and world buttons, the grid of level cells and its pages.

#include "platform/scene/engine.h"

namespace siren {

class LevelPanel;

/// Builds the (inactive) level panel on the menu canvas, with the back key that closes it.
LevelPanel& build_level_panel(GameObject& canvas, GameObject& garage);

} // namespace siren

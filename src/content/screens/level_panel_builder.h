#pragma once
// The level panel: the family buttons (with the FREE ROAM and HIGHWAY choices), the world
// buttons with their stars and locks, the grid of level cells and its pages.

#include "platform/scene/engine.h"

namespace siren {

class LevelPanel;

/// Builds the (inactive) level panel on the menu canvas, with its FREE ROAM and HIGHWAY buttons
/// (bound by build_mode_panels).
LevelPanel& build_level_panel(GameObject& canvas, GameObject& garage);

} // namespace siren

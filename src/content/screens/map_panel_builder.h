#pragma once
// The FREE ROAM map panel (four maps with their best scores, the city map locked until enough
// stars) and the HIGHWAY panel (traffic mode and three highway maps).

#include "platform/scene/engine.h"

namespace siren {

class UIController;

struct ModePanels {
    GameObject& maps;
    GameObject& highways;
};

/// Builds both hidden panels on the menu canvas, over the level panel, whose FREE ROAM and
/// HIGHWAY buttons open them.
ModePanels build_mode_panels(GameObject& canvas, UIController& controller, GameObject& level_panel);

} // namespace siren

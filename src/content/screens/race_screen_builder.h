#pragma once
// The race screen: the in-race canvas with the level controller, the driving controls (touch
// buttons and the timer) that appear when the countdown ends.

#include "platform/scene/engine.h"

namespace siren {

class EndLevelScript;
class TouchDrivePanel;

struct RaceScreen {
    GameObject* controls = nullptr; ///< "ControlsCanvas": carries the level controller
    GameObject* driving = nullptr;  ///< "UiCanvas": the driving controls
    EndLevelScript* level = nullptr;
    TouchDrivePanel* touch = nullptr; ///< the touch driving buttons' panel
};

/// Builds the in-race canvas with the level controller and the driving controls. The countdown,
/// end screen and pause panel are built into it after.
RaceScreen build_race_screen(Engine& engine);

} // namespace siren

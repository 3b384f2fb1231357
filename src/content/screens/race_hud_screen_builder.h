#pragma once
// The race screen's readouts (speedometer, race clock with par and best time, checkpoints) and
// who gets the keys in a race (RaceFocus), built into the race screen after its panels.

#include "content/game_settings.h"
#include "content/screens/race_screen_builder.h"

#include <string>

namespace siren {

class RaceHud;

struct RaceHudOptions {
    std::string best_time_key;  ///< the saved state's key of the level's best time; empty: none
    ControlSettings controls{}; ///< whether the touch buttons always show
};

/// Builds the HUD under the driving controls and the key focus on the in-race canvas. Call
/// after the end screen and the pause panel are built.
RaceHud& build_race_hud(const RaceScreen& race, const RaceHudOptions& options);

} // namespace siren

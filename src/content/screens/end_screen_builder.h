#pragma once
// The end screen: the level's result and the way on.

#include "content/screens/race_screen_builder.h"

namespace siren {

/// Builds the (inactive) end screen into the race screen and hands it to the level controller.
void build_end_screen(const RaceScreen& race);

} // namespace siren

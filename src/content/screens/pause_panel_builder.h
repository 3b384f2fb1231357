#pragma once
// The race's pause: the pause button on the driving controls, the back key and the panel.

#include "content/screens/race_screen_builder.h"

namespace siren {

/// Builds the (inactive) pause panel, the back key that toggles it and the pause button.
void build_pause_panel(const RaceScreen& race);

} // namespace siren

#pragma once
// The start countdown's labels ("READY", "GO!") and the end countdown's number.

#include "content/screens/race_screen_builder.h"

namespace siren {

/// Builds the countdown labels into the race screen.
void build_countdown(const RaceScreen& race);

} // namespace siren

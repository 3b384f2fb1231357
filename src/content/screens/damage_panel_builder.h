#pragma once
// The damage panel of the race screen: the car's health in percent with a picture of the car,
// and the cracked-screen overlay over the view. Bump levels only: on ramp levels the panel
// removes itself at start.

#include "content/screens/race_screen_builder.h"

namespace siren {

class CarDamage;

/// Builds the damage panel (top left) and the inactive overlay into the race screen; the
/// fourth hit opens `fail_screen` on its lose panel.
CarDamage& build_damage_panel(const RaceScreen& race, GameObject& fail_screen);

} // namespace siren

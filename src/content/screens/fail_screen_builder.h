#pragma once
// The fail screen: opened by a fail volume (or the fourth hurdle hit), it shows the continue
// offer with its countdown, the lose panel (restart, garage, skip) and the no-internet notice.

#include "content/screens/race_screen_builder.h"

namespace siren {

class RewardedAds;

/// Builds the (inactive) fail screen into the race screen, with the reset key beside it, and
/// returns its RewardedAds for the fail volumes and the damage panel.
RewardedAds& build_fail_screen(const RaceScreen& race);

/// Points every fail volume (PlayerReposition) below `levels` at the fail screen, and gives
/// every checkpoint its mark: an open ring that turns to a tick once the car has passed.
void fit_fail_volumes_and_checkpoints(Transform& levels, RewardedAds& fail_screen);

} // namespace siren

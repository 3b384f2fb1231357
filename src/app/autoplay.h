#pragma once
// --autoplay: boots, opens the level panel, clicks LEVEL 1 of the ramp levels through the UI,
// lets the autopilot drive, and prints the countdown, checkpoints, the finish, the money and
// the stars as they happen.

#include <iosfwd>

namespace siren {

class GameApp;

struct AutoplaySettings {
    float time_limit = 240.0f; ///< game seconds before giving up on a level
    int levels = 1;            ///< levels played one after the other (NEXT LEVEL on the end screen)
};

/// 0 once the end screen of the last level shows; 1 (with the reason printed) when one does not
/// in time.
int run_autoplay(GameApp& app, std::ostream& out, AutoplaySettings settings = {});

} // namespace siren

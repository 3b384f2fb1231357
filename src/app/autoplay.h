#pragma once
// --autoplay: boots, opens the level panel, clicks LEVEL 1 of the ramp levels through the UI,
// lets the autopilot drive, and prints the countdown, checkpoints, the finish, the money and
// the stars as they happen.

#include <iosfwd>

namespace siren {

class GameApp;

struct AutoplaySettings {
    float time_limit = 240.0f; ///< game seconds before giving up
};

/// 0 once the end screen shows; 1 (with the reason printed) when it does not in time.
int run_autoplay(GameApp& app, std::ostream& out, AutoplaySettings settings = {});

} // namespace siren

#pragma once
// --autoplay: boots, opens the level panel, clicks LEVEL 1 of the ramp levels through the UI,
// lets the autopilot drive, and prints the countdown, checkpoints, the finish, the money and
// the stars as they happen.

#include <functional>
#include <iosfwd>

namespace siren {

class GameApp;

struct AutoplaySettings {
    float time_limit = 240.0f; ///< seconds before giving up on a level
    int levels = 1;            ///< levels played one after the other (NEXT LEVEL on the end screen)
};

/// How autoplay runs its frames: headless, a fixed 1/60 s each; in a window, the window's frame
/// with the real time that passed, until the window is closed.
struct AutoplayFrames {
    std::function<void(float)> frame{}; ///< one frame of the given real seconds
    bool real_time = false;             ///< pass the real time between frames (a window)
    std::function<bool()> stop{};       ///< true when the player closed the window
    /// Real seconds a shown interstitial stays before autoplay closes it with a click.
    float ad_seconds = 1.5f;
};

/// 0 once the end screen of the last level shows; 1 (with the reason printed) when one does not
/// in time.
int run_autoplay(GameApp& app, std::ostream& out, AutoplaySettings settings = {});
/// The same with the given frames: in a window it clicks LEVEL 1 and closes the interstitial
/// cards through the UI as a player would.
int run_autoplay(GameApp& app, std::ostream& out, const AutoplayFrames& frames,
                 AutoplaySettings settings = {});

} // namespace siren

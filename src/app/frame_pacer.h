#pragma once
// How fast the window's main loop runs: never faster than the display shows, never faster
// than the engine's target frame rate when that is lower, and no faster than the scene's
// camera-only rate while the last frame changed nothing but cameras (an orbiting menu camera).
// Between frames the loop sleeps instead of spinning.

#include <chrono>

#include "platform/render/render_system.h"

namespace siren {

struct FramePacerSettings {
    int display_rate = 60; ///< frames per second the display shows (Hz), at least 1
};

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(FramePacerSettings settings = {});

    /// Frames per second allowed for the next frame, given the engine's target frame rate
    /// (0 or less: none), the scene's camera-only rate (0: none) and what the last frame changed.
    int frame_rate_limit(int target_frame_rate, int camera_only_rate, FrameChange last_change) const;
    /// Sleeps until the next frame at `frames_per_second` is due and returns the time it wakes.
    /// A loop that fell behind by more than a frame starts counting again from now, so it does
    /// not rush to catch up.
    Clock::time_point wait(int frames_per_second);

private:
    FramePacerSettings m_settings;
    Clock::time_point m_last{};
    bool m_started = false;
};

} // namespace siren

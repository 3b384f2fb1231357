#pragma once
// How fast the window's main loop runs: never faster than the display shows, never faster
// than the engine's target frame rate when that is lower, and never faster than the scene's
// own limit (the garage menu: 30). A scene left alone (no input for a few seconds, or the
// window hidden or without focus) runs at the scene's idle limit instead. Between frames the loop
// sleeps instead of spinning; frames where nothing changed are not drawn at all (see
// RenderSystem::last_change).

#include <chrono>
#include <functional>
#include <optional>

namespace siren {

struct FramePacerSettings {
    int display_rate = 60; ///< frames per second the display shows (Hz), at least 1
    /// Seconds without input (see note_activity) after which a scene's idle limit applies.
    double idle_after_seconds = 3.0;
    /// CPU an idle scene may use, in cores (CPU seconds of all threads per wall second): an
    /// idle scene whose frames cost more runs below its idle limit, down to min_idle_rate.
    double idle_cpu_budget = 0.2;
    int min_idle_rate = 4; ///< frames per second an idle scene keeps at least (lights pulse)
};

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(FramePacerSettings settings = {});

    /// Frames per second allowed for the next frame, given the engine's target frame rate
    /// (0 or less: none) and the scene's limit (0 or less: none). At least 1.
    int frame_rate_limit(int target_frame_rate, int scene_limit) const;
    /// As above, with the scene's idle limit (0 or less: none) applied once the loop is idle:
    /// no activity for idle_after_seconds before `now`, or the window out of sight.
    int frame_rate_limit(int target_frame_rate, int scene_limit, int idle_limit,
                         Clock::time_point now) const;
    /// Something the player did (an input event, a scene change): the loop is not idle.
    void note_activity(Clock::time_point when) { m_activity = when; }
    /// Whether the window can be seen (shown and focused); out of sight counts as idle.
    void set_in_sight(bool in_sight) { m_in_sight = in_sight; }
    /// True when the idle limit applies at `now`.
    bool idle(Clock::time_point now) const;
    /// The CPU time (seconds, all threads) the last frame took; idle frames are paced by the
    /// recent average.
    void note_frame_cost(double cpu_seconds);
    /// The recent average CPU time of a frame, in seconds (0 before any was noted).
    double frame_cost() const { return m_frame_cost; }
    /// Sleeps until the given time or until the player does something (an input event is
    /// pending), whichever comes first; true when it woke for the player.
    using Sleeper = std::function<bool(Clock::time_point until)>;

    /// Sleeps until the next frame at `frames_per_second` is due and returns the time it wakes.
    /// A loop that fell behind by more than a frame starts counting again from now, so it does
    /// not rush to catch up. With a `sleeper`, an idle loop (see idle) wakes at once for the
    /// player's first input instead of at its next slow frame, and counts its frames from then;
    /// a loop that is not idle keeps its cadence whatever arrives.
    Clock::time_point wait(int frames_per_second, const Sleeper& sleeper = {});

    /// The non-blocking form for a loop driven by someone else's clock (the browser calls us on
    /// every display refresh): the time of the frame when one at `frames_per_second` is due at
    /// `now` (within a quarter of a 60 Hz refresh), else nothing. Keeps the same cadence as wait.
    std::optional<Clock::time_point> due(int frames_per_second, Clock::time_point now);

private:
    FramePacerSettings m_settings;
    Clock::time_point m_last{};
    bool m_started = false;
    Clock::time_point m_activity = Clock::now();
    bool m_in_sight = true;
    double m_frame_cost = 0.0;
};

} // namespace siren

#pragma once
// The race screen's readouts: the speedometer, the race clock with the level's par and best
// times, and the checkpoints passed of the level's total, which flash (and call on_checkpoint,
// for its sound) when one is passed. It also decides whether the touch driving buttons show:
// only after the player touched the screen, or always when the setting says so, so keyboard
// and gamepad players see a clean screen.

#include "platform/core/color.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui_event.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace siren {

namespace ui {
class Image;
class Text;
} // namespace ui

class CheckPoint;
class EndLevelScript;

struct RaceHudSettings {
    float flash_seconds = 0.9f;      ///< how long a passed checkpoint flashes
    bool always_show_touch = false;  ///< show the touch buttons whatever the last input was
    float split_seconds = 3.0f;      ///< how long a checkpoint split stays on screen
    float split_fade_seconds = 0.5f; ///< and how long it then takes to fade out
};

class RaceHud final : public Behaviour {
public:
    Ref<EndLevelScript> level;       ///< the race clock and par time
    Ref<ui::Text> speed;             ///< km/h, whole numbers
    Ref<ui::Text> clock;             ///< the race clock, m:ss.cc
    Ref<ui::Text> par;               ///< "PAR m:ss.cc"
    Ref<ui::Text> best;              ///< "BEST m:ss.cc", "BEST --" before a first finish
    Ref<ui::Text> checkpoints;       ///< "n / total"
    Ref<ui::Image> checkpoint_panel; ///< flashes gold when a checkpoint is passed
    Ref<ui::Text> checkpoint_banner; ///< "CHECKPOINT n / total", shown while it flashes
    /// The touch driving buttons, shown only as RaceHudSettings says.
    std::vector<Ref<GameObject>> touch_buttons;
    /// The split against the best run at each checkpoint and at the finish (race_splits.h);
    /// hidden while there is nothing to show.
    Ref<ui::Text> split;
    /// The finish split again, on the end screen (optional).
    Ref<ui::Text> end_split;
    /// The saved state's key of this level's best time (seconds; missing or 0: none yet).
    std::string best_time_key;
    /// The best run to split against: its race clock at each checkpoint it passed (ms), its
    /// finish time (ms) and hurdle hits. No best run: no split is shown.
    struct BestRun {
        bool present = false;
        std::vector<std::uint32_t> split_ms;
        std::int64_t time_ms = 0;
        int hits = 0;
    } best_run;
    RaceHudSettings settings;
    /// False: the touch buttons never show (a replay, whose car nobody drives).
    bool touch_allowed = true;
    /// The run's time (ms) at each checkpoint it passed so far, as its recording keeps them;
    /// unset: the race clock of the frame a pass is seen.
    std::function<std::span<const std::uint32_t>()> live_split_ms;
    /// A checkpoint was passed (for its sound).
    ui::UiEvent<> on_checkpoint;

    void on_start() override;
    void on_update() override;

    int passed() const { return m_passed; }
    int total() const { return static_cast<int>(m_points.size()); }
    /// True while the last passed checkpoint flashes.
    bool flashing() const { return m_flash > 0.0f; }
    bool touch_shown() const { return m_touch_shown; }
    /// True while a split shows (a checkpoint's for split_seconds, the finish's from then on).
    bool split_shown() const { return m_split_hold > 0.0f || m_finish_split; }

    /// Writes `seconds` as m:ss.cc into `out` (at least 12 chars); returns the length.
    static int format_time(float seconds, char* out, int size);

private:
    void update_touch_buttons();
    void update_checkpoints();
    void update_best();
    void update_split(bool passed_one);
    void show_split(const char* text, Color color, bool finish);

    std::vector<Ref<CheckPoint>> m_points;
    int m_passed = -1;
    float m_flash = 0.0f;
    int m_speed = -1;
    long m_clock_cs = -1;
    float m_best = 0.0f;
    bool m_best_written = false;
    bool m_touch_shown = true;
    bool m_touch_known = false;
    bool m_minus_sign = true; // the HUD's font draws U+2212
    float m_split_hold = 0.0f;
    bool m_finish_split = false;
};

} // namespace siren

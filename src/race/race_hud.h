#pragma once
// The race screen's readouts: the speedometer, the race clock with the level's par and best
// times, and the checkpoints passed of the level's total, which flash (and call on_checkpoint,
// for its sound) when one is passed. It also decides whether the touch driving buttons show:
// only after the player touched the screen, or always when the setting says so, so keyboard
// and gamepad players see a clean screen.

#include "platform/scene/engine.h"
#include "platform/ui/ui_event.h"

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
    float flash_seconds = 0.9f;     ///< how long a passed checkpoint flashes
    bool always_show_touch = false; ///< show the touch buttons whatever the last input was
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
    /// The saved state's key of this level's best time (seconds; missing or 0: none yet).
    std::string best_time_key;
    RaceHudSettings settings;
    /// A checkpoint was passed (for its sound).
    ui::UiEvent<> on_checkpoint;

    void on_start() override;
    void on_update() override;

    int passed() const { return m_passed; }
    int total() const { return static_cast<int>(m_points.size()); }
    /// True while the last passed checkpoint flashes.
    bool flashing() const { return m_flash > 0.0f; }
    bool touch_shown() const { return m_touch_shown; }

    /// Writes `seconds` as m:ss.cc into `out` (at least 12 chars); returns the length.
    static int format_time(float seconds, char* out, int size);

private:
    void update_touch_buttons();
    void update_checkpoints();
    void update_best();

    std::vector<Ref<CheckPoint>> m_points;
    int m_passed = -1;
    float m_flash = 0.0f;
    int m_speed = -1;
    long m_clock_cs = -1;
    float m_best = 0.0f;
    bool m_best_written = false;
    bool m_touch_shown = true;
    bool m_touch_known = false;
};

} // namespace siren

/*
 * The time left is derived from the start time at each update, not counted down, so frame times
 * add no error. The first update that finds the time up or the run ended by the button latches
 * m_done, and the ending steps run once.
 */
#include "race/score_run_clock.h"

#include "platform/ui/text.h"
#include "race/in_race_ui_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace siren {

void ScoreRunClock::on_start() {
    m_start = engine().time().time;
}

float ScoreRunClock::seconds_left() const {
    return std::max(0.0f, runSeconds - static_cast<float>(engine().time().time - m_start));
}

void ScoreRunClock::on_update() {
    if (m_done) return;
    const float left = seconds_left();
    // Rounding up shows 0:00 only when time is up; 59.2 seconds left reads 1:00.
    const int whole = static_cast<int>(std::ceil(left));
    if (timeText && whole != m_shown) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "TIME %d:%02d", whole / 60, whole % 60);
        timeText->set_text(buffer);
        m_shown = whole;
    }
    const bool ended_by_button = inRaceUi && inRaceUi->ended();
    if (left > 0.0f && !ended_by_button) return;
    m_done = true;
    if (scoringSource) scoringSource->set_enabled(false);
    if (!ended_by_button && inRaceUi) inRaceUi->ShowEnd();
}

} // namespace siren

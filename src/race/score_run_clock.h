#pragma once
// The score run's clock: counts the run time down on screen and ends the run when it is up.
// Once the run has ended (by the clock or the END RUN button) the scoring source is switched
// off, so the end screen's figures stay as paid.

#include "platform/scene/engine.h"

namespace siren {

namespace ui {
class Text;
}
class InRaceUIScript;

class ScoreRunClock final : public Behaviour {
public:
    float runSeconds = 180.0f;    ///< game seconds a run lasts
    Ref<ui::Text> timeText;       ///< shows "TIME m:ss" left
    Ref<InRaceUIScript> inRaceUi; ///< ends the run
    Ref<Behaviour> scoringSource; ///< switched off when the run has ended

    void on_start() override;
    void on_update() override;
    /// Game seconds left (0 once the run is over).
    float seconds_left() const;

private:
    double m_start = 0.0;
    int m_shown = -1;
    bool m_done = false;
};

} // namespace siren

#pragma once
// A label of the start countdown ("READY", "GO!").

#include "platform/scene/engine.h"
#include "platform/ui/ui_event.h"

namespace siren {

/// A countdown label's look: when it appears it pops from large to its size and fades out
/// over `seconds` of game time. The object stays active; only the text fades.
class CountdownLabel final : public Behaviour {
public:
    float seconds = 0.9f;
    /// Runs with the first frame the label is shown (the beep), not with the scene's own
    /// set-up, which enables the label before the countdown hides it.
    ui::UiEvent<> on_shown;
    void on_enable() override;
    void on_update() override;

private:
    float m_age = 0.0f;
    bool m_shown = false;
};

} // namespace siren

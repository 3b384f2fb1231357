#pragma once
// The continue offer's countdown: while the offer panel is open it counts game seconds down on
// a label and a bar; when it runs out the fail screen shows its lose panel. The continue
// button goes through here so that a tap with no ad to show tells the player why.

#include "platform/scene/engine.h"

namespace siren {

namespace ui {
class Image;
class Text;
} // namespace ui

class RewardedAds;

struct ContinueOfferSettings {
    float seconds = 6.0f; ///< game seconds the offer stays open (at most 9: one digit)
};

class ContinueOffer final : public Behaviour {
public:
    ContinueOfferSettings settings;
    Ref<RewardedAds> rewarded;   ///< the fail screen
    Ref<ui::Text> countdownText; ///< whole seconds left (optional)
    Ref<ui::Image> bar;          ///< filled by the time left (optional)

    /// Asserts the references the scene wires (see Component::check_wiring).
    void check_wiring() const override;
    /// Starts the countdown afresh every time the offer opens.
    void on_enable() override;
    /// Counts game time (a paused game holds it); at 0 calls rewarded's ForceShowLose.
    void on_update() override;
    /// The continue button: rewarded's StartContinue; when no ad could be shown (the offer is
    /// still open), the no-internet notice.
    void Continue();

    float seconds_left() const { return m_left; }

private:
    void show();
    float m_left = 0.0f;
    int m_shown = -1;
};

} // namespace siren

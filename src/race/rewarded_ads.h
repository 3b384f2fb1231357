#pragma once
// The fail screen: opening it shows the continue offer (or, before the first forced loss when a
// scene says so, the lose panel). A continue paid with an interstitial puts the car back on the
// last checkpoint on ramp levels and restarts the level on bump levels.

#include "platform/scene/engine.h"

namespace siren {

class EndLevelScript;

class RewardedAds final : public Behaviour {
public:
    Ref<EndLevelScript> els;               ///< the level controller that respawns the car
    Ref<GameObject> endLevel;              ///< the lose panel
    Ref<GameObject> counterAnimationPanel; ///< the continue offer with its countdown
    Ref<GameObject> noInternetPopup;       ///< "no internet" notice
    /// Opening shows the continue offer when set, the lose panel otherwise. ForceShowLose sets
    /// it, so every later opening shows the offer.
    bool showRewardedFirst = true;
    Ref<GameObject> ControlsCanvas; ///< the in-race canvas (level controller, touch panel)

    /// Asserts the references the scene wires (see Component::check_wiring).
    void check_wiring() const override;
    void on_enable() override;

    /// The continue button: an interstitial shown (result 1) continues; otherwise nothing.
    void StartContinue();
    /// Continues the run: bumps restart the level and resume from pause; ramps close this
    /// screen and the notice and respawn the car on its last checkpoint.
    void Respawn();
    void InterstitialClosed() { Respawn(); }
    /// true: Respawn; false: the lose panel replaces the offer.
    void RewardedFinish(bool completed);
    /// The lose panel replaces the offer; the next opening shows the offer again.
    void ForceShowLose();
    void ShowNoInternet();
    void hideNoInternet();

    /// How many continues this fail screen has made (Respawn calls).
    int continues() const { return m_continues; }

private:
    int m_continues = 0;
};

} // namespace siren

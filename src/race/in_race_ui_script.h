#pragma once
// The score run's in-race UI: the end of the run (an interstitial, the end screen, the payout),
// the exit question on the back key, and the buttons' scene loads. The exit question pauses the
// run (time and sound) while it is open; the run pauses so too when the game goes out of sight.

#include "platform/scene/engine.h"

#include <string>

namespace siren {

class InRaceUIScript final : public Behaviour {
public:
    Ref<GameObject> m_ExitMessage; ///< the exit question, opened and closed by the back key
    Ref<GameObject> m_EndScene;    ///< the end screen

    /// Asserts the references the scene wires (see Component::check_wiring).
    void check_wiring() const override;
    /// Hides the end screen.
    void on_start() override;
    /// The back key opens or closes the exit question; on the end screen it goes to the garage.
    /// Out of sight, the exit question opens.
    void on_update() override;
    void on_disable() override;

    /// Opens the exit question and pauses the run.
    void PauseRun();
    /// Closes the exit question and resumes the run.
    void ResumeRun();
    bool paused() const { return m_paused; }

    /// Inverts the active state of `target` (nothing for an empty reference).
    void ToggleObject(Ref<GameObject> target);
    /// Loads `sceneName` through the loading screen.
    void LoadScene(std::string sceneName);
    /// Ends the run: offers an interstitial (when there is an ad controller), then ShowEndScreen.
    void ShowEnd();
    /// Shows the end screen, toggles the player car's engine (a running engine stops and lets go
    /// of the throttle) and pays the run's money total. The run pays once: a second call shows
    /// the screen again but pays nothing more.
    void ShowEndScreen();

    /// How many times this run has paid (0 or 1).
    int payouts() const { return m_payouts; }
    bool ended() const { return m_ended; }

private:
    void set_paused(bool paused);
    int m_payouts = 0;
    bool m_ended = false;
    bool m_paused = false;
};

} // namespace siren

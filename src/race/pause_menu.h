#pragma once
// The race's pause: the pause button, the back key and the pause panel's buttons.

#include "platform/scene/engine.h"

namespace siren {

class EndLevelScript;

/// Opens and closes the pause panel around the level controller's Pause and ResumePause.
class PauseMenu final : public Behaviour {
public:
    Ref<EndLevelScript> level;
    Ref<GameObject> panel; ///< the pause panel

    /// The pause button: shows the panel and pauses.
    void Open();
    /// Hides the panel and resumes.
    void Resume();
    /// Resumes, then restarts the level.
    void Restart();
    /// Resumes, then goes to the garage.
    void Garage();
    /// The back key: pauses, or resumes when paused; nothing once the level has ended.
    void Toggle();
};

} // namespace siren

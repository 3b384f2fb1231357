#pragma once
// A fail volume (below and beside a level's track): the player's car dropping into it opens the
// fail screen.

#include "platform/scene/engine.h"

namespace siren {

class PlayerReposition final : public Behaviour {
public:
    Ref<GameObject> canvasFail; ///< the fail screen to open
    /// How often the player's car entered (diagnostics and the level tests).
    int falls = 0;

    /// Asserts the references the scene wires (see Component::check_wiring).
    void check_wiring() const override;
    /// A collider tagged "Player" entering: activates canvasFail. Others are ignored.
    void on_trigger_enter(Collider& other) override;
};

} // namespace siren

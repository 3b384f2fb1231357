#pragma once
// The volume below a level's track. Today it only reports the player's car falling into it;
// putting the car back on the track comes with the checkpoint manager.

#include "platform/scene/engine.h"

namespace siren {

/// Below the track: logs "Fell off the track" when the player's car drops into it.
class PlayerReposition final : public Behaviour {
public:
    int falls = 0;
    void on_trigger_enter(Collider& other) override;
};

} // namespace siren

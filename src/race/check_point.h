#pragma once
// A level's checkpoint. Today it only reports the player's car passing it; respawning from the
// last checkpoint comes with the checkpoint manager.

#include "platform/scene/engine.h"

namespace siren {

/// A checkpoint: logs "Checkpoint N" the first time the player's car passes it.
class CheckPoint final : public Behaviour {
public:
    int number = 0;
    bool passed = false;
    void on_trigger_enter(Collider& other) override;
};

} // namespace siren

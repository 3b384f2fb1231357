#pragma once
// Markers of a level's volumes that report what the player's car does: passing a checkpoint
// gate, falling into a fail volume.

#include "platform/scene/engine.h"

namespace siren {

/// A checkpoint gate: logs "Checkpoint N" the first time the player's car passes it.
class CheckpointGate final : public Behaviour {
public:
    int number = 0;
    bool passed = false;
    void on_trigger_enter(Collider& other) override;
};

/// Below the track: logs "Fell off the track" when the player's car drops into it.
class FailVolume final : public Behaviour {
public:
    int falls = 0;
    void on_trigger_enter(Collider& other) override;
};

/// True when the collider belongs to the player's car (its object or an ancestor is tagged
/// "Player").
bool is_player_collider(Collider& collider);

} // namespace siren

#pragma once
// An end checkpoint zone: once something has entered, waits until a wheel of the player's car
// is inside the zone's box and then asks the level controller for the end countdown.

#include "platform/scene/engine.h"

namespace siren {

class EndLevelScript;

class CheckPointScript final : public Behaviour {
public:
    Ref<Collider> thisCollider;
    bool triggeredCheck = false;
    Ref<EndLevelScript> els;

    void on_create() override;
    void on_trigger_enter(Collider& other) override;
    void on_fixed_update() override;

    /// Wheels of the active player car whose centre lies in the zone's world box.
    int wheels_inside();
};

} // namespace siren

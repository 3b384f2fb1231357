#pragma once
// The finish volume: ends the level when the car enters and brakes the car to a stop by
// raising its drag every physics step.

#include "platform/scene/engine.h"

namespace siren {

class EndLevelScript;
class Rigidbody;

class LevelFinish final : public Behaviour {
public:
    Ref<GameObject> level; ///< carries the level's EndLevelScript
    Ref<EndLevelScript> endLevel;
    bool SlowCar = false;
    float RigidDrag = 1.0f;
    Ref<Rigidbody> carRigid;

    static constexpr float kDragStep = 0.07f; ///< per physics step
    static constexpr float kDragLimit = 12.0f;

    void on_enable() override;
    void on_trigger_enter(Collider& other) override;
    void on_fixed_update() override;
};

} // namespace siren

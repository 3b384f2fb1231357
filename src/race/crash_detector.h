#pragma once
// On the car: recognises hurdles by their tag "HurdleCrash" and tells the damage counter.

#include "platform/scene/engine.h"

namespace siren {

class CrashDetector final : public Behaviour {
public:
    /// Solid contacts: logs the other object's tag and counts a hurdle hit.
    void on_collision_enter(const Collision& collision) override;
    /// Trigger contacts: the same, with the other collider's object.
    void on_trigger_enter(Collider& other) override;

private:
    void touched(GameObject& other);
};

} // namespace siren

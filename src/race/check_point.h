#pragma once
// A level's checkpoint: the player's car entering its trigger volume makes it the respawn point
// (through the checkpoint manager) and turns its mark to the passed sprite.

#include "platform/scene/engine.h"

#include <memory>

namespace siren {

class Sprite;
class SpriteRenderer;

class CheckPoint final : public Behaviour {
public:
    Ref<SpriteRenderer> tick;          ///< the checkpoint's mark (optional)
    std::shared_ptr<Sprite> tickImage; ///< the mark's sprite once the car has passed
    /// 1-based number along the track; for the log only.
    int number = 0;
    /// True once the player's car has entered (diagnostics and the level tests).
    bool passed = false;

    /// A collider tagged "Player" entering: stores this checkpoint as the last one in the
    /// current CheckPointManager (nothing without one) and shows tickImage on tick. Any other
    /// collider is ignored. Entering again makes it the respawn point again.
    void on_trigger_enter(Collider& other) override;
    /// Has the passed sprite's picture uploaded ahead (it would go up in the frame that shows it).
    void on_start() override;
};

} // namespace siren

#pragma once
// The checkpoint manager: lives in "Boot" and persists across scene loads, holding the last
// checkpoint the player's car entered. Checkpoints die with their level scene, so after a scene
// change the stored reference reads empty, which the respawn treats as no checkpoint.

#include "platform/scene/engine.h"

namespace siren {

class CheckPointManager final : public Behaviour {
public:
    /// The current manager; a manager started later replaces it. Empty once it is destroyed.
    inline static Ref<CheckPointManager> Instance;
    /// The object of the last checkpoint entered; empty at first and once it is destroyed.
    Ref<GameObject> checkPointTransform;

    /// Becomes Instance and marks its object to persist across scene loads.
    void on_start() override;

    /// Stores `checkpoint` (nullptr: none) as the last checkpoint.
    void SetCheckPointTransform(Transform* checkpoint) {
        checkPointTransform.reset(checkpoint ? &checkpoint->game_object() : nullptr);
    }
    /// The last checkpoint's transform, or nullptr (none, or destroyed with its scene).
    Transform* GetCheckPointTransform() const {
        GameObject* o = checkPointTransform.get();
        return o ? &o->transform() : nullptr;
    }
    void ResetCheckPointTransform() { checkPointTransform.reset(nullptr); }
};

} // namespace siren

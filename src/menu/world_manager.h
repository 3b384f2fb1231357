#pragma once
// In a world scene: shows its free-roam set-up or its level set-up, by the free-roam mark.

#include "platform/scene/engine.h"

namespace siren {

class WorldManager final : public Behaviour {
public:
    Ref<GameObject> FreeRoam;      ///< the free-roam set-up (the stunt park)
    Ref<GameObject> Levels;        ///< the level set-up
    Ref<GameObject> UiFreeroam;    ///< the free-roam controls
    Ref<GameObject> UiDriftLevels; ///< the level controls

    /// A stored "FREEROAM" of 1 shows the free-roam set-up and controls; any other value (0 when
    /// missing) the levels and their controls.
    void on_start() override;
};

} // namespace siren

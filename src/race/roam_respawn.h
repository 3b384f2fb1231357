#pragma once
// A fall volume of an open map (below the mountain map's cliffs): the player's car that drops
// into it is put back, standing still, on the last checkpoint it passed (the highest numbered
// CheckPoint marked passed), or on the map's start when it passed none. The streak ends.

#include "platform/scene/engine.h"

namespace siren {

class ScoreCreator;

class RoamRespawn final : public Behaviour {
public:
    Ref<GameObject> start;   ///< where a car that passed no checkpoint goes back to
    Ref<ScoreCreator> score; ///< optional: told that the streak stopped
    int respawns = 0;

    void on_trigger_enter(Collider& other) override;
};

} // namespace siren

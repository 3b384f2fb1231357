#pragma once
// An obstacle marker: at start it creates one obstacle drawn at random (the engine's random
// numbers) from the database's normal or big list, standing exactly at the marker, turned like
// it, at the template's own size.

#include "platform/scene/engine.h"

namespace siren {

class ObstacleSpawn final : public Behaviour {
public:
    bool isNormalObstacle = false;
    bool isBigObstacle = false;
    Ref<GameObject> instantiatedObstacle; ///< the obstacle this marker created

    /// Neither flag set: sets isNormalObstacle. Both set: draws from the normal list. No
    /// database, an empty list or an empty entry: creates nothing.
    void on_start() override;
};

} // namespace siren

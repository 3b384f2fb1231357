#pragma once
// The scene's obstacle database: the templates obstacle markers draw from.

#include "platform/scene/engine.h"

#include <vector>

namespace siren {

class ObstaclesDB final : public Behaviour {
public:
    /// The database the markers use: the most recently created one; empty once destroyed.
    inline static Ref<ObstaclesDB> instance;
    std::vector<Template> NormalObstacles; ///< cones, barrels, crates, barriers...
    std::vector<Template> BigObstacles;    ///< a bus, a container, a rock...

    void on_create() override { instance.reset(this); }
};

} // namespace siren

#pragma once
// The scene's obstacle database: the templates obstacle markers draw from.

#include "platform/core/random.h"
#include "platform/scene/engine.h"

#include <cstdint>
#include <vector>

namespace siren {

class ObstaclesDB final : public Behaviour {
public:
    /// The database the markers use: the most recently created one; empty once destroyed.
    inline static Ref<ObstaclesDB> instance;
    std::vector<Template> NormalObstacles; ///< cones, barrels, crates, barriers...
    std::vector<Template> BigObstacles;    ///< a bus, a container, a rock...
    /// The level's own random numbers for the obstacle choice, seeded once per run (a recorded
    /// run keeps its seed): the engine's numbers are also drawn by what is drawn each frame.
    Random random;
    void set_seed(std::uint32_t seed) {
        m_seed = seed;
        m_seeded = true;
        random.set_seed(seed);
    }
    std::uint32_t seed() const { return m_seed; }

    /// Becomes the instance; seeded from the engine's numbers unless a seed was set.
    void on_create() override {
        instance.reset(this);
        if (!m_seeded) set_seed(static_cast<std::uint32_t>(engine().random().next_u64()));
    }

private:
    std::uint32_t m_seed = 0;
    bool m_seeded = false;
};

} // namespace siren

#pragma once
// Shows the one level the player chose: switches between the ramp and the bump family by the
// stored gameplay type and activates the level at the stored index.

#include "platform/scene/engine.h"

#include <vector>

namespace siren {

class StartLevel final : public Behaviour {
public:
    std::vector<Ref<GameObject>> levels;      ///< ramp levels, by level index
    std::vector<Ref<GameObject>> Bumpslevels; ///< bump levels, by level index
    Ref<GameObject> BumpslevelParent;
    Ref<GameObject> MegaRampParent;
    int currentLevel = 0;

    void on_start() override;
};

} // namespace siren

#pragma once
// The level panel's navigation: opening it from the garage, closing it, and the world buttons.

#include "platform/scene/engine.h"

#include <array>
#include <vector>

namespace siren {

class LevelSelection;

/// Sits on the level panel; its handlers are bound to the garage's PLAY button, the panel's
/// BACK and world buttons, and the back key.
class LevelPanel final : public Behaviour {
public:
    Ref<LevelSelection> grid;
    Ref<GameObject> garage; ///< the garage screen the panel replaces while it is open
    /// Marks of the selected family (ramps, bumps) and world, shown on the chosen one only.
    std::array<Ref<GameObject>, 2> family_marks;
    std::vector<Ref<GameObject>> world_marks;

    /// Keeps the marks on the stored family and the current world.
    void on_update() override;

    /// Hides the garage, shows the panel and fills the grid with the current world's levels.
    void Open();
    /// Hides the panel and shows the garage again.
    void Close();
    /// The back key: closes the panel when it is open.
    void Back();
    /// Makes `world` the current world and fills the grid with its levels.
    void ShowWorld(int world);
};

} // namespace siren

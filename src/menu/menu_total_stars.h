#pragma once
// A world button of the level panel: shows the world's earned and possible stars, and locks the
// world until the stars over the first three worlds reach its threshold ("UNLOCK: 12/30"). A
// click on an unlocked world makes it current and fills the level grid with its levels.

#include "platform/scene/engine.h"
#include "platform/ui/ui_event.h"

namespace siren {

class LevelSelection;

namespace ui {
class Text;
}

class MenuTotalStars final : public Behaviour {
public:
    int Id = 0;
    Ref<ui::Text> WorldStarsStats;
    Ref<ui::Text> WolrdStarsUnlockStats; ///< optional, with LockPanel
    int TotalWorldStarsNeeded = 0;
    Ref<GameObject> LockPanel; ///< optional, with WolrdStarsUnlockStats
    Ref<siren::LevelSelection> LevelSelection;
    /// Told after a click filled the grid (the panel's highlight).
    ui::UiEvent<int> on_world_chosen;

    /// Star text, lock and click handling. The world that was current before stays current, so
    /// the grid does not open on a world the star count merely visited.
    void on_start() override;
    /// The stars earned over worlds 0, 1 and 2.
    static int total_stars();
    /// The stars earned in `world`.
    static int world_stars(int world);

private:
    void choose();
};

} // namespace siren

/*
 * Counts stars per world and uses the sum to lock or open a world button. The career answers star
 * queries for its current world only, so counting has to switch that world. world_stars leaves the
 * counted world current, while total_stars and on_start put the earlier one back. A click goes
 * through choose, which switches for good and rebuilds the grid.
 */
#include "menu/menu_total_stars.h"

#include "menu/level_selection.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "progress/career_manager.h"

namespace siren {

int MenuTotalStars::world_stars(int world) {
    CareerManager* career = CareerManager::Instance.get();
    if (!career) return 0;
    // Callers that need the earlier world must save CurrentWorldId before this call and restore it
    // afterwards.
    career->SetWorldData(world);
    int sum = 0;
    for (int l = 0; l < career->GetWorldLevelsNumber(world); ++l)
        sum += career->GetLevelStars(l);
    return sum;
}

int MenuTotalStars::total_stars() {
    CareerManager* career = CareerManager::Instance.get();
    if (!career) return 0;
    const int current = career->CurrentWorldId;
    int total = 0;
    for (int w = 0; w < 3; ++w)
        total += world_stars(w);
    career->SetWorldData(current);
    return total;
}

void MenuTotalStars::on_start() {
    CareerManager* career = CareerManager::Instance.get();
    if (!career) {
        engine().log().error("MenuTotalStars: no career service");
        return;
    }
    const int current = career->CurrentWorldId;
    const int levels = career->GetWorldLevelsNumber(Id);
    const int stars = world_stars(Id);
    career->SetWorldData(current);
    // Three stars per level are possible, so 14 stars over ten levels read "14/30".
    if (WorldStarsStats)
        WorldStarsStats->set_text(std::to_string(stars) + "/" + std::to_string(levels * 3));
    // Without both lock widgets the setup ends here, and no click listener is added.
    if (!WolrdStarsUnlockStats || !LockPanel) return;
    const int total = total_stars();
    ui::Button* button = game_object().get<ui::Button>();
    // Reaching the threshold exactly is enough: 30 stars open a world that needs 30, 29 do not.
    if (total < TotalWorldStarsNeeded) {
        if (button) button->set_interactable(false);
        LockPanel->set_active(true);
        WolrdStarsUnlockStats->set_text("UNLOCK: " + std::to_string(total) + "/" +
                                        std::to_string(TotalWorldStarsNeeded));
        return;
    }
    if (button) {
        button->set_interactable(true);
        // The listener keeps a Ref and tests it at click time instead of relying on this still
        // being there.
        Ref<MenuTotalStars> self = this;
        button->on_click.add_listener([self] {
            if (self) self->choose();
        });
    }
    LockPanel->set_active(false);
}

void MenuTotalStars::choose() {
    CareerManager* career = CareerManager::Instance.get();
    if (!career || !LevelSelection) return;
    // The grid's stars, locks and level start read the current world: it goes first.
    career->SetWorldData(Id);
    // The count goes in before the two calls below, since both the cells and the page buttons are
    // worked out from it.
    LevelSelection->totalLevels = career->GetWorldLevelsNumber(Id);
    LevelSelection->SetLevels();
    LevelSelection->NavigationState();
    on_world_chosen.invoke(Id);
}

} // namespace siren

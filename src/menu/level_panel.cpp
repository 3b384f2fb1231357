/*
 * Switches between the garage screen and the level panel and hands the grid the number of levels
 * to show. The highlight marks are not pushed by the handlers: on_update compares them with the
 * grid and the career, so a change made elsewhere shows up too.
 */
#include "menu/level_panel.h"

#include "menu/level_selection.h"
#include "progress/career_manager.h"

namespace siren {

void LevelPanel::Open() {
    // Checked before anything is hidden, so that without a grid the garage stays on screen.
    if (!grid) return;
    if (garage) garage->set_active(false);
    game_object().set_active(true);
    CareerManager* career = CareerManager::Instance.get();
    grid->SetWorldData(career ? career->GetWorldLevelsNumber(career->CurrentWorldId) : 0);
}

void LevelPanel::on_update() {
    // Any nonzero type counts as family 1. Without a grid the value is -1, which matches no mark
    // and switches both off.
    const int family = grid ? (grid->gameplayType != 0 ? 1 : 0) : -1;
    for (int f = 0; f < 2; ++f)
        if (GameObject* m = family_marks[static_cast<std::size_t>(f)].get())
            m->set_active(f == family);
    CareerManager* career = CareerManager::Instance.get();
    const int world = career ? career->CurrentWorldId : -1;
    for (std::size_t w = 0; w < world_marks.size(); ++w)
        if (GameObject* m = world_marks[w].get()) m->set_active(static_cast<int>(w) == world);
}

void LevelPanel::Close() {
    game_object().set_active(false);
    if (garage) garage->set_active(true);
}

void LevelPanel::Back() {
    // Close would show the garage even if the panel were already closed, hence the test.
    if (game_object().active_self()) Close();
}

void LevelPanel::ShowWorld(int world) {
    CareerManager* career = CareerManager::Instance.get();
    if (!career || !grid) return;
    // The career switches first because the cells read stars and locks from its current world.
    career->SetWorldData(world);
    grid->SetWorldData(career->GetWorldLevelsNumber(world));
}

} // namespace siren

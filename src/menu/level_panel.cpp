#include "menu/level_panel.h"

#include "menu/level_selection.h"
#include "progress/career_manager.h"

namespace siren {

void LevelPanel::Open() {
    if (!grid) return;
    if (garage) garage->set_active(false);
    game_object().set_active(true);
    CareerManager* career = CareerManager::Instance.get();
    grid->SetWorldData(career ? career->GetWorldLevelsNumber(career->CurrentWorldId) : 0);
}

void LevelPanel::Close() {
    game_object().set_active(false);
    if (garage) garage->set_active(true);
}

void LevelPanel::Back() {
    if (game_object().active_self()) Close();
}

void LevelPanel::ShowWorld(int world) {
    CareerManager* career = CareerManager::Instance.get();
    if (!career || !grid) return;
    career->SetWorldData(world);
    grid->SetWorldData(career->GetWorldLevelsNumber(world));
}

} // namespace siren

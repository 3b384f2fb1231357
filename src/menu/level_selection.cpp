/*
 * Builds one page of level cells from the level count, the current page and the career's saved
 * progress. Whatever changes the count, the page or the family then calls SetLevels to replace the
 * cells and NavigationState to update the page buttons. A click on a cell goes to SelectedCell,
 * which stores the level index, and to StartGame, which loads the world's scene; the index travels
 * between them only through the preference store.
 */
#include "menu/level_selection.h"

#include "ads/ads_manager.h"
#include "menu/level_cell.h"
#include "platform/loader/scene_loader.h"
#include "platform/prefs/prefs_system.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_bind.h"
#include "progress/career_manager.h"
#include "progress/saved_state.h"

#include <algorithm>

namespace siren {

void LevelSelection::on_enable() {
    Transform* grid = transform().find(kGridName);
    // Without the grid child the container stays null, and SetLevels returns without building
    // cells.
    parent = grid ? &grid->game_object() : nullptr;
    gameplayType = engine().service<PrefStore>().get_int(saved_state::kGameplayType);
}

void LevelSelection::SetGameplayType(int typeofGameplay) {
    PrefStore& store = engine().service<PrefStore>();
    store.set_int(saved_state::kGameplayType, typeofGameplay);
    store.save();
    // The current world's shipped levels: a cell for a level that does not exist is never offered.
    CareerManager* career = CareerManager::Instance.get();
    totalLevels = career ? career->GetWorldLevelsNumber(career->CurrentWorldId) : 0;
    // Keeps the page within the new count: seven levels at three per page end on page (7 - 1) / 3
    // = 2. The inner max holds the result at 0 when there are no levels.
    currentTab = std::min(currentTab, std::max(0, (totalLevels - 1) / levelsPerTab));
    gameplayType = typeofGameplay;
    SetLevels();
    NavigationState();
}

void LevelSelection::SetWorldData(int levels) {
    totalLevels = levels;
    SetLevels();
    NavigationState();
}

void LevelSelection::NextPage() {
    // The page is not checked against the last one here; NavigationState hides the next button
    // there.
    ++currentTab;
    SetLevels();
    NavigationState();
}

void LevelSelection::PreviousPage() {
    --currentTab;
    SetLevels();
    NavigationState();
}

void LevelSelection::SetLevels() {
    if (!parent) return;
    Engine& e = engine();
    // Each rebuild starts by discarding the old cells, so pages do not pile up in the container.
    for (Transform* child : parent->transform().children())
        e.destroy(child->game_object());
    const Template cell_template = e.load_template(kCellTemplate);
    if (!cell_template.valid()) return;
    for (int i = 0; i < levelsPerTab; ++i) {
        // Page 2 covers indexes 6, 7 and 8; with seven levels only 6 gets a cell and the other two
        // slots stay empty.
        const int index = currentTab * levelsPerTab + i;
        if (index >= totalLevels) continue;
        GameObject* cell = e.instantiate(cell_template);
        if (!cell) continue;
        cell->transform().set_parent(&parent->transform(), true);
        // Set after parenting, so the cell ends with a local scale of 1 whatever attaching did to
        // it.
        cell->transform().set_local_scale(Vec3(1.0f));
        if (LevelCell* lc = cell->get<LevelCell>()) {
            lc->SetCell(index);
            // Comes after SetCell because it overrides the button, lock and text set there. An
            // empty function leaves the cell as filled.
            if (levelAvailable && !levelAvailable(gameplayType, index)) lc->SetUnavailable();
        }
        if (ui::Button* button = cell->get<ui::Button>()) {
            // The selection is bound ahead of the start because StartGame passes no level and
            // relies on the stored index.
            ui::bind(*button, *this, &LevelSelection::SelectedCell, *parent, *cell, index);
            ui::bind(*button, *this, &LevelSelection::StartGame);
        }
    }
}

void LevelSelection::NavigationState() {
    if (previous_btn) previous_btn->game_object().set_active(currentTab != 0);
    if (!next_btn) return;
    next_btn->game_object().set_active(true);
    // q is the last page's index. Seven levels give 7 / 3 = 2, which is already right; six also
    // give 2 but fill pages 0 and 1 exactly, so one is taken off.
    int q = totalLevels / levelsPerTab;
    const int r = totalLevels % levelsPerTab;
    if (r == 0) --q;
    if (currentTab == q) next_btn->game_object().set_active(false);
}

void LevelSelection::SelectedCell(GameObject& container, GameObject& cell, int index) {
    for (Transform* child : container.transform().children())
        if (LevelCell* lc = child->game_object().get<LevelCell>()) lc->SetSelected(false);
    if (LevelCell* lc = cell.get<LevelCell>()) lc->SetSelected(true);
    // The key depends on the gameplay type, so each family keeps its own selected level.
    engine().service<PrefStore>().set_int(saved_state::current_selected_level(gameplayType), index);
}

void LevelSelection::StartGame() {
    engine().service<PrefStore>().set_int(saved_state::kFreeRoam, 0);
    // The ad's result is ignored: the level starts whether or not one was shown.
    if (AdsManager* ads = AdsManager::instance.get()) ads->showInterstitialFakeReward();
    CareerManager* career = CareerManager::Instance.get();
    if (!career) {
        engine().log().error("LevelSelection: no career service; cannot start a level");
        return;
    }
    engine().service<SceneLoader>().load(career->GetWorldSceneName(career->CurrentWorldId), false,
                                         scene_names::kLoadScreen);
}

} // namespace siren

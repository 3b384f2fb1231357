/*
 * Translates the career's stars and lock state for one level into the widgets of a grid cell.
 * SetCell does the full fill, and SetUnavailable can then override it for a level that must not be
 * played. SetSelected moves the highlight afterwards without reading the career again. Widget
 * references are tested before use, so a cell may lack some of them.
 */
#include "menu/level_cell.h"

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/career_manager.h"

namespace siren {

void LevelCell::SetCell(int index) {
    level = index;
    CareerManager* career = CareerManager::Instance.get();
    if (!career) {
        engine().log().error("LevelCell: no career service");
        return;
    }
    const int s = career->GetLevelStars(level);
    // Zero means locked and any other value opens the button, but the star bar and the highlight
    // below require exactly 1.
    int k = career->GetLevelLockedState(level);
    if (level == 0) k = 1; // the first level is always open
    ui::Button* button = game_object().get<ui::Button>();
    if (k != 0) {
        if (button) button->set_interactable(true);
        if (locked) locked->set_active(false);
        // One star fills about a third of the bar, so two stars give 0.6666.
        if (s >= 1 && k == 1 && stars) stars->fill_amount = static_cast<float>(s) * 0.3333f;
    } else {
        if (button) button->set_interactable(false);
        if (locked) locked->set_active(true);
    }
    if (text) text->set_text("LEVEL " + std::to_string(level + 1));
    // The highlight needs this level open and the next one locked: with levels 0 to 2 open and 3
    // locked, only the cell of level 2 lights up.
    if (k == 1 && career->GetLevelLockedState(level + 1) == 0 && selected)
        selected->set_active(true);
    const int again = career->GetLevelStars(level);
    // A locked cell gets fully transparent stars. On an open one with two stars earned, icons 0
    // and 1 are gold and icon 2 is dim.
    for (int i = 0; i < 3; ++i)
        if (ui::Text* star = star_icons[static_cast<std::size_t>(i)].get())
            star->color = k == 0      ? Color{0.0f, 0.0f, 0.0f, 0.0f}
                          : i < again ? kEarnedStar
                                      : kMissingStar;
    if (StarFiller) {
        if (again >= 3)
            StarFiller->fill_amount = 1.0f;
        else if (again == 2)
            StarFiller->fill_amount = 0.666f;
        else if (again == 1)
            StarFiller->fill_amount = 0.333f;
    }
}

// Has to run after SetCell, which would otherwise enable the button again and put the level number
// back.
void LevelCell::SetUnavailable() {
    if (ui::Button* button = game_object().get<ui::Button>()) button->set_interactable(false);
    if (locked) locked->set_active(true);
    if (selected) selected->set_active(false);
    if (stars) stars->fill_amount = 0.0f;
    if (StarFiller) StarFiller->fill_amount = 0.0f;
    if (text) {
        text->font_size = 24.0f;
        text->set_text("UNAVAILABLE");
    }
}

void LevelCell::SetSelected(bool state) {
    if (selected) selected->set_active(state);
}

} // namespace siren

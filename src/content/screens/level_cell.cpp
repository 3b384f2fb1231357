/*
 * Describes how one cell of the level grid is put together, as a callback registered under the
 * name LevelSelection also uses. The callback adds a LevelCell to the root and hands it references
 * to the parts that change later: the highlight, the level text, two star bars and the lock shade.
 * Children are created from back to front, so their order decides what covers what.
 */
#include "content/screens/level_cell.h"

#include "content/ui_kit.h"
#include "menu/level_cell.h"
#include "menu/level_selection.h"

namespace siren {

void register_cell_template(Engine& engine) {
    // The callback captures nothing and works on the root it is given, so it can run long after
    // this function has returned.
    engine.register_template(LevelSelection::kCellTemplate, [](GameObject& root) {
        root.add<ui::RectTransform>().size_delta = {220.0f, 170.0f};
        // The root takes the pointer; its children draw the highlight behind the card.
        root.add<ui::Image>().color = {0.0f, 0.0f, 0.0f, 0.0f};
        auto& button = root.add<ui::Button>();
        auto& cell = root.add<LevelCell>();

        // Insets of -6 make the frame larger than the cell: 232 by 182 around 220 by 170. The card
        // comes next and covers its middle, leaving a gold rim.
        GameObject& selected = kit::stretch(root, "Selected", -6, -6, -6, -6);
        auto& frame = selected.add<ui::Image>();
        frame.color = kit::palette::kGold;
        frame.corner_radius = 20.0f;
        frame.raycast_target = false;
        selected.set_active(false);
        cell.selected = &selected;
        GameObject& card = kit::stretch(root, "Card");
        auto& bg = card.add<ui::Image>();
        bg.color = kit::palette::kPanelLight;
        bg.corner_radius = 16.0f;
        bg.raycast_target = false;
        // The button's graphic is the card, because the root's own image has alpha 0 and would
        // show no change.
        button.target_graphic = &bg;

        cell.text = &kit::label(root, {.name = "Text",
                                       .text = "LEVEL 1",
                                       .font_size = 34.0f,
                                       .anchor = {0.5f, 0.32f},
                                       .size = {200, 50}});
        ui::Image& star_back = kit::panel(root, {.name = "StarBack",
                                                 .anchor = {0.5f, 0.72f},
                                                 .size = {150, 22},
                                                 .color = {0.05f, 0.06f, 0.1f, 1.0f},
                                                 .corner = 11.0f});
        star_back.raycast_target = false;
        // An inset of 3 leaves a dark border: the bar is 144 by 16 inside the 150 by 22 back.
        GameObject& stars = kit::stretch(star_back.game_object(), "Stars", 3, 3, 3, 3);
        auto& star_fill = stars.add<ui::Image>();
        star_fill.color = kit::palette::kGold;
        star_fill.type = ui::ImageType::Filled;
        star_fill.fill_amount = 0.0f;
        star_fill.raycast_target = false;
        cell.stars = &star_fill;
        // This second bar has the same rectangle as the first and lies over it, half transparent,
        // so gold shows through where both are filled. Both start at 0, which shows no stars.
        GameObject& filler = kit::stretch(star_back.game_object(), "StarFiller", 3, 3, 3, 3);
        auto& filler_img = filler.add<ui::Image>();
        filler_img.color = {1.0f, 0.92f, 0.45f, 0.55f};
        filler_img.type = ui::ImageType::Filled;
        filler_img.fill_amount = 0.0f;
        filler_img.raycast_target = false;
        cell.StarFiller = &filler_img;

        // Created last so that the shade darkens the card, text and stars together.
        GameObject& locked = kit::stretch(root, "Locked");
        auto& shade = locked.add<ui::Image>();
        shade.color = {0.02f, 0.02f, 0.04f, 0.72f};
        shade.corner_radius = 16.0f;
        shade.raycast_target = false;
        kit::label(locked, {.name = "LockText",
                            .text = "LOCKED",
                            .font_size = 24.0f,
                            .anchor = {0.5f, 0.72f},
                            .size = {200, 40}})
            .color = {0.85f, 0.85f, 0.9f, 1.0f};
        locked.set_active(false);
        cell.locked = &locked;
    });
}

} // namespace siren

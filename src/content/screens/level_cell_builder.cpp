/*
 * Registers the recipe for a level cell: a card with a name, three star glyphs, a selection frame
 * and a lock shade. The recipe puts a LevelCell on the root and fills its references while it
 * creates the children, so the component can later change the cell without searching for parts by
 * name. Selection and lock start hidden and the stars start in the missing colour, which makes a
 * new cell plain until it is given a state.
 */
#include "content/screens/level_cell_builder.h"

#include "content/ui_kit.h"
#include "menu/level_cell.h"
#include "menu/level_selection.h"

namespace siren {

void register_cell_template(Engine& engine) {
    engine.register_template(LevelSelection::kCellTemplate, [](GameObject& root) {
        root.add<ui::RectTransform>().size_delta = {220.0f, 170.0f};
        // The root takes the pointer; its children draw the highlight behind the card.
        root.add<ui::Image>().color = {0.0f, 0.0f, 0.0f, 0.0f};
        auto& button = root.add<ui::Button>();
        auto& cell = root.add<LevelCell>();

        // The frame reaches 6 units past the cell on each side and must be created before the
        // card, which hides everything but that rim.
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
        // Points the button at the visible card, as the root's image is fully transparent.
        button.target_graphic = &bg;

        cell.text = &kit::label(root, {.name = "Text",
                                       .text = "LEVEL 1",
                                       .font_size = 34.0f,
                                       .anchor = {0.5f, 0.32f},
                                       .size = {200, 50}});
        // Three stars under the level's name, gold when earned.
        GameObject& stars =
            kit::box(root, {.name = "Stars", .anchor = {0.5f, 0.74f}, .size = {168, 50}});
        // Each star is 56 wide, so the offsets 0, 56 and 112 fill the 168 of the box exactly.
        // star_icons keeps them from left to right: index 0 is "Star1".
        for (int i = 0; i < 3; ++i) {
            ui::Text& star = kit::label(stars, {.name = "Star" + std::to_string(i + 1),
                                                .text = "\u2605",
                                                .font_size = 44.0f,
                                                .anchor = {0.0f, 0.5f},
                                                .size = {56, 50},
                                                .position = {static_cast<float>(i) * 56.0f, 0}});
            star.color = LevelCell::kMissingStar;
            cell.star_icons[static_cast<std::size_t>(i)] = &star;
        }

        // Last child, so it lies over the name and the stars; its radius of 16 matches the card's
        // corners.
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

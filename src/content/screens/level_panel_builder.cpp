/*
 * Builds the full level chooser: a row of family and mode buttons, a row of worlds with star
 * counts and locks, and the paged grid of cells. LevelSelection and LevelPanel share the panel
 * object; the first drives the grid, the second holds the marks that show the current family and
 * world. Each world button also carries its own MenuTotalStars, which is given the grid, the star
 * threshold and the labels it writes to. The two mode buttons are created without an action and
 * are found by name later, so this builder has to run before the one that makes the mode panels.
 */
#include "content/screens/level_panel_builder.h"

#include "content/levels/world_table.h"
#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "menu/level_panel.h"
#include "menu/level_selection.h"
#include "menu/menu_total_stars.h"
#include "platform/ui/grid_layout.h"
#include "progress/saved_state.h"

#include <algorithm>

namespace siren {

using namespace kit::palette;

namespace {

// A gold bar under a button, shown while its choice is the selected one.
GameObject& selection_mark(ui::Button& button, Vec2 size) {
    // The mark is a child of its button, so it moves and disappears with it. It takes no pointer
    // and starts hidden; the caller stores the returned object to switch it on.
    GameObject& frame = kit::stretch(button.game_object(), "SelectedFrame", -5, -5, -5, -5);
    auto& img = frame.add<ui::Image>();
    img.color = kGold;
    img.corner_radius = 15.0f;
    img.raycast_target = false;
    // Replaces the stretched rectangle with a fixed one, so the insets of -5 above have no effect
    // on the final shape. The bar is 16 narrower than the button and 6 high: 174 by 6 for a family
    // button of 190, 276 by 6 for a world button of 292. The offset of 10 puts it past the bottom
    // edge.
    frame.get<ui::RectTransform>()->set_fixed({0.5f, 1.0f}, {size.x - 16.0f, 6.0f}, {0.0f, 10.0f});
    frame.set_active(false);
    return frame;
}

} // namespace

// Coordinates below are measured from the anchor named in each spec, in a panel of 1000 by 600,
// with side margins of 40.
LevelPanel& build_level_panel(GameObject& canvas, GameObject& garage) {
    GameObject& panel = kit::panel(canvas, {.name = "LevelPanel",
                                            .size = {1000, 600},
                                            .position = {0, 50},
                                            .color = kPanel,
                                            .corner = 24.0f})
                            .game_object();
    auto& grid = panel.add<LevelSelection>();
    auto& navigation = panel.add<LevelPanel>();
    // LevelPanel works through these two references, the grid it navigates and the garage screen
    // it belongs with, so both are set before the panel can be opened.
    navigation.grid = &grid;
    navigation.garage = &garage;
    kit::label(panel, {.name = "Heading",
                       .text = "SELECT LEVEL",
                       .font_size = 40.0f,
                       .anchor = {0.5f, 0.0f},
                       .size = {600, 50},
                       .position = {0, 10}});
    ui::Button& ramps = kit::button(panel, {.name = "Ramps",
                                            .text = "RAMPS",
                                            .anchor = {0.0f, 0.0f},
                                            .size = {190, 88},
                                            .position = {40, 70},
                                            .color = kBlue});
    kit::bind(ramps, grid, &LevelSelection::SetGameplayType,
              saved_state::stored(GameplayType::Ramps));
    // The index stands for the family: 0 is Ramps and 1 is Bumps. The size passed in repeats the
    // button's own and has to change with it, or the bar no longer fits.
    navigation.family_marks[0] = &selection_mark(ramps, {190, 88});
    ui::Button& bumps = kit::button(panel, {.name = "Bumps",
                                            .text = "BUMPS",
                                            .anchor = {0.0f, 0.0f},
                                            .size = {190, 88},
                                            .position = {246, 70},
                                            .color = kRed});
    kit::bind(bumps, grid, &LevelSelection::SetGameplayType,
              saved_state::stored(GameplayType::Bumps));
    navigation.family_marks[1] = &selection_mark(bumps, {190, 88});
    // FREE ROAM and HIGHWAY open the mode panels (content/screens/map_panel_builder.h binds them).
    kit::button(panel, {.name = "FreeRoam",
                        .text = "FREE ROAM",
                        .anchor = {1.0f, 0.0f},
                        .size = {200, 88},
                        .position = {-256, 70},
                        .color = kGreen});
    // "Highway" and "FreeRoam" are lookup keys as well as names: build_mode_panels searches the
    // panel for them, and a renamed button would stay without an action and without an error. The
    // step between the two is 216, a width of 200 plus a gap of 16.
    kit::button(panel, {.name = "Highway",
                        .text = "HIGHWAY",
                        .anchor = {1.0f, 0.0f},
                        .size = {200, 88},
                        .position = {-40, 70},
                        .color = kGold});

    const int world_count = world_table::kWorldCount;
    for (int w = 0; w < world_count; ++w) {
        // The worlds run from the left at 40, 354 and 668, a width of 292 plus a gap of 22. A
        // third button ends at 960, which leaves the margin of 40; a fourth would start at 982 and
        // run off the panel.
        const float x = 40.0f + static_cast<float>(w) * 314.0f;
        ui::Button& b = kit::button(panel, {.name = "World" + std::to_string(w + 1),
                                            .anchor = {0.0f, 0.0f},
                                            .size = {292, 104},
                                            .position = {x, 170},
                                            .color = kPanelLight});
        // The button has no text of its own, because its name and star count are separate labels
        // placed at the top and bottom.
        GameObject& world = b.game_object();
        kit::label(world, {.name = "Name",
                           .text = world_table::worlds()[static_cast<std::size_t>(w)].label,
                           .font_size = 30.0f,
                           .anchor = {0.5f, 0.0f},
                           .size = {270, 44},
                           .position = {0, 10}});
        GameObject& stars_row = kit::box(
            world,
            {.name = "Stars", .anchor = {0.5f, 1.0f}, .size = {200, 44}, .position = {0, -12}});
        kit::label(stars_row, {.name = "Star",
                               .text = "\u2605",
                               .font_size = 30.0f,
                               .anchor = {0.0f, 0.5f},
                               .size = {40, 44},
                               .position = {10, 0}})
            .color = kGold;
        // One component per world, placed on the button's own object. Id is the zero-based index
        // into world_table, so world 0 is the button named "World1".
        auto& stars = world.add<MenuTotalStars>();
        stars.Id = w;
        stars.TotalWorldStarsNeeded =
            world_table::worlds()[static_cast<std::size_t>(w)].stars_needed;
        stars.LevelSelection = &grid;
        // "0/0" is a starting text; the component keeps the label so that it can write the real
        // count.
        stars.WorldStarsStats = &kit::label(stars_row, {.name = "Count",
                                                        .text = "0/0",
                                                        .font_size = 28.0f,
                                                        .anchor = {0.0f, 0.5f},
                                                        .size = {150, 44},
                                                        .position = {52, 0},
                                                        .align = ui::TextAnchor::MiddleLeft});
        // Covers the whole button and is opaque, so it hides the name and stars created before it;
        // that is why the world's label is repeated on the lock. It is left active, so a world
        // looks locked until the panel is switched off.
        GameObject& lock = kit::panel(world, {.name = "Lock",
                                              .size = {292, 104},
                                              .color = {0.05f, 0.06f, 0.10f, 1.0f},
                                              .corner = 12.0f})
                               .game_object();
        // Lets the pointer pass through the lock's image to the button beneath.
        lock.get<ui::Image>()->raycast_target = false;
        kit::label(lock,
                   {.name = "LockIcon",
                    .text = std::string(world_table::worlds()[static_cast<std::size_t>(w)].label) +
                            "  -  LOCKED",
                    .font_size = 26.0f,
                    .anchor = {0.5f, 0.0f},
                    .size = {260, 40},
                    .position = {0, 14}})
            .color = {0.85f, 0.85f, 0.9f, 1.0f};
        // This label belongs to the lock and vanishes with it, while the count above belongs to
        // the open state.
        stars.WolrdStarsUnlockStats = &kit::label(lock, {.name = "UnlockText",
                                                         .text = "UNLOCK: 0/0",
                                                         .font_size = 24.0f,
                                                         .anchor = {0.5f, 1.0f},
                                                         .size = {260, 40},
                                                         .position = {0, -14}});
        stars.WolrdStarsUnlockStats->color = kGold;
        stars.LockPanel = &lock;
        // Marks are appended in loop order, so entry w belongs to world w. Skipping a world here
        // would shift the marks of those after it.
        navigation.world_marks.emplace_back(&selection_mark(b, {292, 104}));
    }
    // The grid is centred and 720 wide, which leaves 140 on each side; an arrow of 88 with its
    // margin of 40 uses 128 of that. Grid and arrows share the offset of 81, so keep the three
    // equal to hold them in line.
    GameObject& cells = kit::box(
        panel, {.name = LevelSelection::kGridName, .size = {720, 190}, .position = {0, 81}});
    auto& layout = cells.add<ui::GridLayout>();
    // Same size as the root of the cell template. Three columns with their gaps come to 700, so a
    // row of three fits and a second row would not.
    layout.cell_size = {220.0f, 170.0f};
    layout.spacing = {20.0f, 0.0f};
    layout.constraint = ui::GridConstraint::FixedColumnCount;
    layout.constraint_count = 3;
    layout.child_alignment = {0.5f, 0.5f};
    ui::Button& previous = kit::button(panel, {.name = "Previous",
                                               .text = "<",
                                               .anchor = {0.0f, 0.5f},
                                               .size = {88, 120},
                                               .position = {40, 81},
                                               .color = kPanelLight,
                                               .font_size = 36.0f});
    kit::bind(previous, grid, &LevelSelection::PreviousPage);
    // The grid keeps the arrows it is bound to, so it can adjust them as the page changes.
    grid.previous_btn = &previous;
    ui::Button& next = kit::button(panel, {.name = "Next",
                                           .text = ">",
                                           .anchor = {1.0f, 0.5f},
                                           .size = {88, 120},
                                           .position = {-40, 81},
                                           .color = kPanelLight,
                                           .font_size = 36.0f});
    kit::bind(next, grid, &LevelSelection::NextPage);
    grid.next_btn = &next;
    // Back goes to LevelPanel and not to the grid, since closing concerns the panel and the
    // garage.
    kit::bind(kit::button(panel, {.name = "Back",
                                  .text = "BACK",
                                  .anchor = {0.5f, 1.0f},
                                  .size = {220, 88},
                                  .position = {0, -16},
                                  .color = kGrey}),
              navigation, &LevelPanel::Close);
    // Switched off last; the returned component is how callers open the finished panel.
    panel.set_active(false);
    return navigation;
}

} // namespace siren

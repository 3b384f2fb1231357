/*
 * Assembles the level chooser on one panel object that carries two cooperating components.
 * LevelSelection takes the presses that change the grid's content, namely the family and page
 * buttons, while LevelPanel takes the world buttons and Back. LevelPanel reaches the other through
 * its grid reference and also holds the garage object. The panel is switched off once it is
 * complete, and the component for the back key goes on the canvas instead.
 */
#include "content/screens/level_panel.h"

#include "content/levels/world_table.h"
#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "menu/back_key.h"
#include "menu/level_panel.h"
#include "menu/level_selection.h"
#include "platform/ui/grid_layout.h"
#include "progress/saved_state.h"

namespace siren {

using namespace kit::palette;

LevelPanel& build_level_panel(GameObject& canvas, GameObject& garage) {
    GameObject& panel =
        kit::panel(canvas,
                   {.name = "LevelPanel", .size = {900, 560}, .color = kPanel, .corner = 24.0f})
            .game_object();
    // Both components are added before any button, because the bindings below need them as
    // targets.
    auto& grid = panel.add<LevelSelection>();
    auto& navigation = panel.add<LevelPanel>();
    navigation.grid = &grid;
    navigation.garage = &garage;
    kit::label(panel, {.name = "Heading",
                       .text = "SELECT LEVEL",
                       .font_size = 40.0f,
                       .anchor = {0.5f, 0.0f},
                       .size = {600, 60},
                       .position = {0, 22}});
    // The family is passed through saved_state::stored while the button is built, so
    // SetGameplayType receives the stored form and not the enum itself.
    kit::bind(kit::button(panel, {.name = "Ramps",
                                  .text = "RAMPS",
                                  .anchor = {0.0f, 0.0f},
                                  .size = {170, 56},
                                  .position = {40, 96},
                                  .color = kBlue,
                                  .font_size = 24.0f}),
              grid, &LevelSelection::SetGameplayType, saved_state::stored(GameplayType::Ramps));
    kit::bind(kit::button(panel, {.name = "Bumps",
                                  .text = "BUMPS",
                                  .anchor = {0.0f, 0.0f},
                                  .size = {170, 56},
                                  .position = {226, 96},
                                  .color = kRed,
                                  .font_size = 24.0f}),
              grid, &LevelSelection::SetGameplayType, saved_state::stored(GameplayType::Bumps));
    const int world_count = world_table::kWorldCount;
    for (int w = 0; w < world_count; ++w) {
        // Lays the world buttons out from the right edge, so the last one stays at -40 however
        // many there are. With three worlds the offsets are -324, -182 and -40; the step of 142 is
        // the width of 130 plus a gap of 12.
        const float x = -40.0f - static_cast<float>(world_count - 1 - w) * 142.0f;
        kit::bind(
            kit::button(panel, {.name = "World" + std::to_string(w + 1),
                                .text = world_table::worlds()[static_cast<std::size_t>(w)].label,
                                .anchor = {1.0f, 0.0f},
                                .size = {130, 56},
                                .position = {x, 96},
                                .color = kGrey,
                                .font_size = 24.0f}),
            navigation, &LevelPanel::ShowWorld, w);
    }
    // The name comes from LevelSelection, which shares the constant, so the two cannot drift
    // apart. The box is left empty here; the cells come from the registered template.
    GameObject& cells = kit::box(
        panel, {.name = LevelSelection::kGridName, .size = {720, 190}, .position = {0, 40}});
    auto& layout = cells.add<ui::GridLayout>();
    // This must equal the size the cell template gives its root. Three columns take 3 * 220 + 2 *
    // 20 = 700 of the 720 width, and one row of 170 fits the height of 190.
    layout.cell_size = {220.0f, 170.0f};
    layout.spacing = {20.0f, 0.0f};
    layout.constraint = ui::GridConstraint::FixedColumnCount;
    layout.constraint_count = 3;
    layout.child_alignment = {0.5f, 0.5f};
    ui::Button& previous = kit::button(panel, {.name = "Previous",
                                               .text = "<",
                                               .anchor = {0.0f, 0.5f},
                                               .size = {60, 110},
                                               .position = {20, 40},
                                               .color = kPanelLight,
                                               .font_size = 24.0f});
    kit::bind(previous, grid, &LevelSelection::PreviousPage);
    // The grid keeps both page buttons as well as being their target, so it can change them when
    // the page changes.
    grid.previous_btn = &previous;
    ui::Button& next = kit::button(panel, {.name = "Next",
                                           .text = ">",
                                           .anchor = {1.0f, 0.5f},
                                           .size = {60, 110},
                                           .position = {-20, 40},
                                           .color = kPanelLight,
                                           .font_size = 24.0f});
    kit::bind(next, grid, &LevelSelection::NextPage);
    grid.next_btn = &next;
    kit::bind(kit::button(panel, {.name = "Back",
                                  .text = "BACK",
                                  .anchor = {0.5f, 1.0f},
                                  .size = {200, 60},
                                  .position = {0, -26},
                                  .color = kGrey,
                                  .font_size = 24.0f}),
              navigation, &LevelPanel::Close);
    // Hidden only after everything is attached; the panel is there from the start and is later
    // shown, not built again.
    panel.set_active(false);
    // The key handler sits on the canvas, so it does not depend on the panel being active, and it
    // calls Back where the button calls Close.
    kit::bind(canvas.add<BackKey>(), navigation, &LevelPanel::Back);
    return navigation;
}

} // namespace siren

/*
 * Builds the pause panel over the race and wires its three buttons, plus the pause button on the
 * driving controls, to one PauseMenu component. That component sits on the in-race canvas and gets
 * the level and the shade it shows or hides. It must exist before the race HUD is built, because
 * the key focus looks it up on the same canvas.
 */
#include "content/screens/pause_panel_builder.h"

#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "race/end_level_script.h"
#include "race/pause_menu.h"

namespace siren {

using namespace kit::palette;

void build_pause_panel(const RaceScreen& race) {
    GameObject& controls = *race.controls;
    // Over the race, dimming it; nothing under it can be pressed.
    GameObject& panel =
        kit::modal_panel(
            controls, {.name = "PausePanel", .size = {560, 450}, .color = kPanel, .corner = 26.0f})
            .game_object();
    // modal_panel returns the inner panel, whose parent is the full shade. The menu is given the
    // shade, so dimming and panel come and go together.
    GameObject& shade = panel.transform().parent()->game_object();
    auto& pause = controls.add<PauseMenu>();
    pause.level = race.level;
    pause.panel = &shade;
    kit::label(panel, {.name = "Heading",
                       .text = "PAUSED",
                       .font_size = 52.0f,
                       .anchor = {0.5f, 0.0f},
                       .size = {500, 70},
                       .position = {0, 24}});
    // The buttons are 88 high and start 100 apart, which leaves 12 between them: 108 + 88 = 196,
    // and the next starts at 208.
    kit::bind(kit::button(panel, {.name = "Resume",
                                  .text = "RESUME",
                                  .anchor = {0.5f, 0.0f},
                                  .size = {380, 88},
                                  .position = {0, 108},
                                  .color = kGreen,
                                  .font_size = 34.0f}),
              pause, &PauseMenu::Resume);
    kit::bind(kit::button(panel, {.name = "Restart",
                                  .text = "RESTART",
                                  .anchor = {0.5f, 0.0f},
                                  .size = {380, 88},
                                  .position = {0, 208},
                                  .color = kBlue}),
              pause, &PauseMenu::Restart);
    kit::bind(kit::button(panel, {.name = "Garage",
                                  .text = "GARAGE",
                                  .anchor = {0.5f, 0.0f},
                                  .size = {380, 88},
                                  .position = {0, 308},
                                  .color = kGrey}),
              pause, &PauseMenu::Garage);
    shade.set_active(false);
    const Color pad{0.1f, 0.12f, 0.18f, 0.55f};
    // A child of the driving controls, not of the panel, so it shows and hides with them. The
    // replay viewer finds it by the name "Pause" to hide it during a replay, so the name must
    // stay.
    kit::bind(kit::button(*race.driving, {.name = "Pause",
                                          .text = "II",
                                          .anchor = {1.0f, 0.0f},
                                          .size = {88, 88},
                                          .position = {-24, 20},
                                          .color = pad,
                                          .font_size = 34.0f}),
              pause, &PauseMenu::Open);
}

} // namespace siren

/*
 * Lays out a simple garage menu: title and balance directly on the canvas, and the car's name and
 * figures on a full-size GarageScreen object. The controller receives the balance text and that
 * object, and the caller gets the object back to add the PLAY button. The car texts are set once
 * for car 0, with no link to a carousel.
 */
#include "content/screens/garage_screen.h"

#include "content/police_car.h"
#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "menu/level_panel.h"
#include "progress/ui_controller.h"

namespace siren {

using namespace kit::palette;

// The title and the money panel are children of the canvas and not of the garage object, so
// switching the garage off leaves them on show.
GameObject& build_garage_screen(GameObject& canvas, UIController& controller) {
    kit::label(canvas, {.name = "Title",
                        .text = "SIREN STUNTS",
                        .font_size = 40.0f,
                        .anchor = {0.0f, 0.0f},
                        .size = {460, 60},
                        .position = {30, 20},
                        .align = ui::TextAnchor::MiddleLeft});
    // A corner of 28 is half the height of 56, which rounds the ends fully. The coin does the same
    // with 19 of 38 and becomes a circle.
    GameObject& money = kit::panel(canvas, {.name = "MoneyPanel",
                                            .anchor = {1.0f, 0.0f},
                                            .size = {260, 56},
                                            .position = {-24, 20},
                                            .color = kPanel,
                                            .corner = 28.0f})
                            .game_object();
    // The coin is mere decoration, so it is taken out of pointer hits.
    kit::panel(money, {.name = "Coin",
                       .anchor = {0.0f, 0.5f},
                       .size = {38, 38},
                       .position = {10, 0},
                       .color = kGold,
                       .corner = 19.0f})
        .raycast_target = false;
    controller.m_MoneyText = &kit::label(money, {.name = "MoneyText",
                                                 .text = "0",
                                                 .font_size = 32.0f,
                                                 .anchor = {1.0f, 0.5f},
                                                 .size = {190, 50},
                                                 .position = {-18, 0},
                                                 .align = ui::TextAnchor::MiddleRight});

    GameObject& garage = kit::stretch(canvas, "GarageScreen");
    controller.m_GarageScene = &garage;
    kit::label(garage, {.name = "CarName",
                        .text = police_car_spec(0).name,
                        .font_size = 44.0f,
                        .anchor = {0.0f, 1.0f},
                        .size = {500, 60},
                        .position = {30, -120},
                        .align = ui::TextAnchor::MiddleLeft});
    // Fixed text, not read from the car, so it has to be edited by hand if the figures change. Its
    // 40-high box ends 80 above the bottom edge and so starts at 120, right where the name's box
    // ends.
    kit::label(garage, {.name = "CarInfo",
                        .text = "1500 kg  ·  380 Nm  ·  160 km/h",
                        .font_size = 24.0f,
                        .anchor = {0.0f, 1.0f},
                        .size = {600, 40},
                        .position = {30, -80},
                        .align = ui::TextAnchor::MiddleLeft,
                        .bold = false})
        .color = {0.8f, 0.85f, 0.95f, 1.0f};
    return garage;
}

// Needs the garage returned by build_garage_screen and an existing LevelPanel, so both must be
// built before this call. The panel must outlive the button that is bound to it.
void add_play_button(GameObject& garage, LevelPanel& level_panel) {
    kit::bind(kit::button(garage, {.name = "Play",
                                   .text = "PLAY",
                                   .anchor = {1.0f, 1.0f},
                                   .size = {300, 96},
                                   .position = {-40, -40},
                                   .color = kGreen,
                                   .font_size = 44.0f}),
              level_panel, &LevelPanel::Open);
}

} // namespace siren

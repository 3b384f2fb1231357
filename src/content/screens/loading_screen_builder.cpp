/*
 * Sets up the loading scene: a plain dark background, a title, a bar with a percentage and an
 * object that prepares render programs while the player waits. The canvas carries a LoadingBar
 * that holds the fill image and the percent label, so one component moves both.
 */
#include "content/screens/loading_screen_builder.h"

#include "content/scene_kit.h"
#include "content/ui_kit.h"
#include "platform/render/program_warm_up.h"
#include "progress/loading_bar.h"

namespace siren {

void build_load_screen(Engine& e) {
    // What the hold of the start-up picture left, a little each frame with the bar moving.
    e.create_object("ProgramWarmUp").add<ProgramWarmUp>().microseconds = 25'000;
    // The background is the sky itself, a dark gradient without a sun, so no backdrop object is
    // needed.
    RenderSettings look;
    look.sky_top = {0.04f, 0.05f, 0.09f, 1.0f};
    look.sky_horizon = {0.08f, 0.10f, 0.18f, 1.0f};
    look.sun_disc = false;
    kit::look(e, look);
    kit::camera(e, {.name = "Camera", .position = {0, 1, -5}, .look_at = {0, 1, 0}});
    GameObject& canvas = kit::canvas(e, "LoadCanvas");
    kit::label(canvas, {.name = "Title",
                        .text = "LOADING",
                        .font_size = 64.0f,
                        .anchor = {0.5f, 0.42f},
                        .size = {600, 90}});
    ui::Image& back = kit::panel(canvas, {.name = "ProgressBar",
                                          .anchor = {0.5f, 0.56f},
                                          .size = {640, 34},
                                          .color = kit::palette::kPanelLight,
                                          .corner = 17.0f});
    // The inset of 4 leaves a rim: the fill is 632 by 26 inside the 640 by 34 bar.
    GameObject& fill_object = kit::stretch(back.game_object(), "Fill", 4, 4, 4, 4);
    auto& fill = fill_object.add<ui::Image>();
    fill.color = kit::palette::kBlue;
    fill.type = ui::ImageType::Filled;
    fill.fill_method = ui::FillMethod::Horizontal;
    // Starts empty to agree with the "0%" label until LoadingBar first writes to them.
    fill.fill_amount = 0.0f;
    ui::Text& percent = kit::label(canvas, {.name = "Percent",
                                            .text = "0%",
                                            .font_size = 28.0f,
                                            .anchor = {0.5f, 0.63f},
                                            .size = {200, 40}});
    auto& bar = canvas.add<LoadingBar>();
    bar.fill = &fill;
    bar.percent = &percent;
}

} // namespace siren

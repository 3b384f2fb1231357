/*
 * Lays out the loading card and gives a LoadingBar on the canvas raw pointers to the fill image
 * and the percent text, so both must live as long as that component.
 */
#include "content/content_behaviours.h"
#include "content/game_content.h"
#include "content/scene_kit.h"
#include "content/ui_kit.h"

namespace siren {

// The loading screen: a dark card with a progress bar that follows the loader.
void build_load_screen(Engine& e) {
    RenderSettings look;
    look.sky_top = {0.04f, 0.05f, 0.09f, 1.0f};
    look.sky_horizon = {0.08f, 0.10f, 0.18f, 1.0f};
    look.sun_disc = false;
    kit::look(e, look);
    kit::camera(e, "Camera", {0, 1, -5}, {0, 1, 0});
    GameObject& canvas = kit::canvas(e, "LoadCanvas");
    kit::label(canvas, "Title", "LOADING", 64.0f, {0.5f, 0.42f}, {600, 90});
    ui::Image& back = kit::panel(canvas, "ProgressBar", {0.5f, 0.56f}, {640, 34}, {}, kit::palette::kPanelLight, 17.0f);
    GameObject& fill_object = kit::stretch(back.game_object(), "Fill", 4, 4, 4, 4);
    auto& fill = fill_object.add<ui::Image>();
    fill.color = kit::palette::kBlue;
    // A Filled image is cropped to fill_amount, so progress needs no resizing: 0.25 shows a
    // quarter of the bar.
    fill.type = ui::ImageType::Filled;
    fill.fill_method = ui::FillMethod::Horizontal;
    // Starts empty to agree with the "0%" label below.
    fill.fill_amount = 0.0f;
    ui::Text& percent = kit::label(canvas, "Percent", "0%", 28.0f, {0.5f, 0.63f}, {200, 40});
    auto& bar = canvas.add<LoadingBar>();
    bar.fill = &fill;
    bar.percent = &percent;
}

} // namespace siren

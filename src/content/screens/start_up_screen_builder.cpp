#include "content/screens/start_up_screen_builder.h"

#include "content/scene_kit.h"
#include "content/ui_kit.h"
#include "platform/render/mesh_builders.h"
#include "platform/render/program_warm_up.h"
#include "progress/load_controller.h"

namespace siren {

void build_start_up_screen(Engine& e) {
    // The start-up picture holds still for seconds: its frames may be long, and the programs
    // the garage and the first levels draw with are built behind it (a frame stays well
    // inside the engine's longest step, so the hold lasts no longer), once its first picture
    // shows.
    auto& warm_up = e.create_object("ProgramWarmUp").add<ProgramWarmUp>();
    warm_up.microseconds = 100'000;
    warm_up.after_seconds = 0.1f;
    warm_up.for_seconds = LoadController::kWaitSeconds - 0.3f;
    RenderSettings look;
    look.sky_top = {0.03f, 0.04f, 0.10f, 1.0f};
    look.sky_horizon = {0.16f, 0.12f, 0.24f, 1.0f};
    look.fog_color = look.sky_horizon;
    look.fog_start = 20.0f;
    look.fog_end = 120.0f;
    look.ambient_intensity = 0.35f;
    look.sun_disc = false;
    kit::look(e, look);
    kit::sun(e, {.pitch = 35.0f, .yaw = 150.0f, .intensity = 0.45f});
    kit::camera(e, {.name = "Camera",
                    .position = {0.0f, 2.0f, -9.0f},
                    .look_at = {0.0f, 0.8f, 0.0f},
                    .field_of_view = 50.0f});
    kit::mesh_object(e, {.name = "Street",
                         .mesh = make_plane({80.0f, 80.0f}),
                         .material = kit::material({0.12f, 0.12f, 0.14f, 1.0f}, 0.6f)});
    // The two lamps of a light bar stand on the street in front of the camera, below the
    // title and its line at every aspect ratio.
    kit::mesh_object(e, {.name = "GlowRed",
                         .mesh = make_sphere(kStartUpLampRadius),
                         .material = kit::glow({1.0f, 0.1f, 0.12f, 1.0f}),
                         .position = {-1.1f, kStartUpLampRadius, -4.0f}});
    kit::mesh_object(e, {.name = "GlowBlue",
                         .mesh = make_sphere(kStartUpLampRadius),
                         .material = kit::glow({0.15f, 0.35f, 1.0f, 1.0f}),
                         .position = {1.1f, kStartUpLampRadius, -4.0f}});

    GameObject& canvas = kit::canvas(e, "BootCanvas");
    kit::label(canvas, {.name = "Title",
                        .text = "SIREN STUNTS",
                        .font_size = 96.0f,
                        .anchor = {0.5f, 0.4f},
                        .size = {1000, 120}})
        .color = kit::palette::kWhite;
    kit::label(canvas, {.name = "Subtitle",
                        .text = "police stunt driving",
                        .font_size = 32.0f,
                        .anchor = {0.5f, 0.52f},
                        .size = {800, 50},
                        .bold = false})
        .color = {0.8f, 0.85f, 1.0f, 1.0f};
}

} // namespace siren

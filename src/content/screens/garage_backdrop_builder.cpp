/*
 * Furnishes the garage scene in order: render settings and sun, the room with its round stage, the
 * car carousel, and a camera that circles it. World height 0 is the floor, and the stage, the
 * carousel and the camera pivot share the vertical axis through the origin, so moving one of them
 * means moving the others. The returned VehicleSelect has its car templates loaded and is left for
 * the screens to connect.
 */
#include "content/screens/garage_backdrop_builder.h"

#include "content/scene_kit.h"
#include "menu/camera_selection.h"
#include "menu/vehicle_select.h"
#include "platform/car/car_controller.h"
#include "platform/physics/box_collider.h"
#include "platform/render/mesh_builders.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/program_warm_up.h"
#include "progress/saved_state.h"
#include "race/spawn_level.h"

namespace siren {

VehicleSelect& build_garage_backdrop(Engine& e) {
    RenderSettings look;
    look.sky_top = {0.10f, 0.11f, 0.14f, 1.0f};
    look.sky_horizon = {0.20f, 0.21f, 0.25f, 1.0f};
    look.fog_color = {0.16f, 0.17f, 0.20f, 1.0f};
    // The camera starts about 9.6 units from the point it looks at, so the car stands well in
    // front of the fog.
    look.fog_start = 30.0f;
    look.fog_end = 90.0f;
    look.ambient_intensity = 0.6f;
    look.sun_disc = false;
    look.shadow_distance = 30.0f;
    look.frame_rate_limit = 30; // the slowly orbiting garage camera needs no more
    look.idle_frame_rate_limit = 10;
    look.idle_render_scale = 0.7f; // left alone: lights still pulse
    kit::look(e, look);
    kit::sun(e, {.pitch = 62.0f, .yaw = -30.0f, .intensity = 1.0f});
    // Left alone at 10 FPS, a frame may build one program ahead unseen.
    e.create_object("ProgramWarmUp").add<ProgramWarmUp>().only_when_idle = true;

    // The box is 0.2 thick and centred at -0.1, which puts its top face exactly at height 0. The
    // collider has the same size, so the visible and the solid floor agree.
    GameObject& floor =
        kit::mesh_object(e, {.name = "Floor",
                             .mesh = make_box({40.0f, 0.2f, 40.0f}),
                             .material = kit::material({0.30f, 0.31f, 0.34f, 1.0f}, 0.5f),
                             .position = {0.0f, -0.1f, 0.0f}});
    floor.add<BoxCollider>().set_size({40.0f, 0.2f, 40.0f});
    floor.get<MeshRenderer>()->set_cast_shadows(false); // under everything: nothing to shadow
    kit::mesh_object(e, {.name = "Stage",
                         .mesh = make_cylinder(3.4f, 0.12f, 48, Axis::Y),
                         .material = kit::material({0.16f, 0.17f, 0.20f, 1.0f}, 0.7f),
                         .position = {0.0f, 0.06f, 0.0f}});
    // The ring's radius is 0.1 larger than the stage's and its top is lower, so just a thin
    // glowing rim shows around the stage.
    kit::mesh_object(e, {.name = "StageRing",
                         .mesh = make_cylinder(3.5f, 0.05f, 48, Axis::Y),
                         .material = kit::glow({0.1f, 0.35f, 0.95f, 1.0f}),
                         .position = {0.0f, 0.02f, 0.0f}});
    // One material is shared by the three walls, so a change to it recolours them together.
    auto wall = kit::material({0.22f, 0.23f, 0.27f, 1.0f});
    kit::mesh_object(e, {.name = "BackWall",
                         .mesh = make_box({40.0f, 9.0f, 0.4f}),
                         .material = wall,
                         .position = {0.0f, 4.5f, 12.0f}});
    kit::mesh_object(e, {.name = "LeftWall",
                         .mesh = make_box({0.4f, 9.0f, 30.0f}),
                         .material = wall,
                         .position = {-14.0f, 4.5f, 0.0f}});
    kit::mesh_object(e, {.name = "RightWall",
                         .mesh = make_box({0.4f, 9.0f, 30.0f}),
                         .material = wall,
                         .position = {14.0f, 4.5f, 0.0f}});
    // Five lights at x -7, -3.5, 0, 3.5 and 7.
    for (int i = -2; i <= 2; ++i)
        kit::mesh_object(e, {.name = "CeilingLight",
                             .mesh = make_box({0.4f, 0.1f, 6.0f}),
                             .material = kit::glow({1.0f, 0.98f, 0.92f, 1.0f}),
                             .position = {static_cast<float>(i) * 3.5f, 8.0f, 2.0f}});
    // The back wall's front face is at z 11.8 (12 less half of 0.4). The stripe reaches from
    // 11.755 to 11.805, so it stands just proud of the wall and does not flicker against it.
    kit::mesh_object(e, {.name = "Stripe",
                         .mesh = make_box({40.0f, 0.6f, 0.05f}),
                         .material = kit::glow({0.1f, 0.35f, 0.95f, 1.0f}),
                         .position = {0.0f, 1.4f, 11.78f}});

    // The carousel stands on the stage, the car slightly turned toward the camera.
    GameObject& stage = e.create_object("Carousel");
    stage.transform().set_position({0.0f, 0.7f, 0.0f});
    stage.transform().set_rotation(angle_axis(-150.0f, kUp));
    auto& carousel = stage.add<VehicleSelect>();
    // Templates go in by car number, so the position in cars is the car's index. The garage screen
    // relies on this when it uses the shown index for names and ownership.
    for (int i = 0; i < saved_state::kCarCount; ++i)
        carousel.cars.push_back(e.load_template(SpawnLevel::car_template_path(i)));

    // The pivot is the same point as the camera's look_at, so the view turns around what it is
    // aimed at. The camera starts about 9.4 units out horizontally, and a circle of that radius
    // stays inside the walls, whose inner faces are 13.8 and 11.8 from the centre.
    GameObject& pivot = e.create_object("CameraPivot");
    pivot.transform().set_position({0.0f, 0.9f, 0.0f});
    GameObject& cam = kit::camera(e, {.name = "Camera",
                                      .position = {5.6f, 2.5f, -7.6f},
                                      .look_at = {0.0f, 0.9f, 0.0f},
                                      .field_of_view = 50.0f});
    auto& orbit = cam.add<cameraSelection>();
    orbit.pivotPoint = &pivot;
    // The view circles slowly enough to read the car's figures; a drag swings it at once.
    orbit.tumbleSensitivity = 0.3f;
    return carousel;
}

} // namespace siren

#include "content/ghost_car_builder.h"

#include "content/scene_kit.h"
#include "platform/render/mesh_builders.h"
#include "platform/render/mesh_renderer.h"

namespace siren {

GhostCar& build_ghost_car(Engine& e, const PoliceCarSpec& car, std::vector<GhostPose> track,
                          float sample_seconds) {
    GameObject& root = e.create_object("GhostCar");
    auto& ghost = root.add<GhostCar>();
    ghost.track = std::move(track);
    ghost.sample_seconds = sample_seconds;
    // One material for every part: the ghost reads as one pale shape, and its fade toward the
    // camera is one colour write a frame.
    auto material = Material::create(ShaderKind::Lit, ghost.settings.color, "Ghost");
    material->set_blend_mode(BlendMode::Transparent);
    material->set_depth_first(true);
    material->set_smoothness(0.6f);
    material->set_color(Material::kEmissionColor, {0.22f, 0.36f, 0.5f, 1.0f});
    ghost.material = material;

    // The same places as the player's car (police_car.cpp), so the two line up at the start.
    const Vec3 b = car.body;
    GameObject& body = e.create_object("Body", &root.transform());
    body.transform().set_local_position({0.0f, 0.35f, 0.0f});
    Transform* bt = &body.transform();
    const Vec3 cabin{0.0f, b.y * 0.5f + car.cabin_height * 0.5f - 0.04f, -0.25f};
    const kit::MeshObjectSpec parts[] = {
        {.parent = bt, .name = "Shell", .mesh = make_rounded_box(b, 0.14f, 3)},
        {.parent = bt,
         .name = "Cabin",
         .mesh = make_rounded_box({b.x * 0.86f, car.cabin_height, car.cabin_length}, 0.12f, 3),
         .position = cabin},
        {.parent = bt,
         .name = "LightBar",
         .mesh = make_rounded_box({b.x * 0.6f, 0.12f, 0.28f}, 0.04f, 2),
         .position = cabin + Vec3{0.0f, car.cabin_height * 0.5f + 0.07f, 0.0f}},
    };
    auto place = [&](kit::MeshObjectSpec spec) {
        spec.material = material;
        auto* r = kit::mesh_object(e, spec).get<MeshRenderer>();
        r->set_cast_shadows(false);
        r->set_receive_shadows(false);
    };
    for (const auto& p : parts)
        place(p);
    const float track_half = b.x * 0.5f - 0.12f;
    const float axle = b.z * 0.5f - 0.95f;
    auto wheel = make_cylinder(0.34f, 0.26f, 16, Axis::X);
    for (float x : {-track_half, track_half})
        for (float z : {-axle, axle})
            place({.parent = &root.transform(),
                   .name = "Wheel",
                   .mesh = wheel,
                   .position = {x, 0.05f, z}});
    return ghost;
}

} // namespace siren

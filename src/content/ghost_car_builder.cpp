#include "content/ghost_car_builder.h"

#include "content/maps/mesh_batch.h"
#include "platform/render/mesh_builders.h"
#include "platform/render/mesh_renderer.h"

namespace siren {

GhostCar& build_ghost_car(Engine& e, const PoliceCarSpec& car, std::vector<GhostPose> track,
                          float sample_seconds, std::vector<std::uint32_t> respawns) {
    GameObject& root = e.create_object("GhostCar");
    auto& ghost = root.add<GhostCar>();
    ghost.track = std::move(track);
    ghost.sample_seconds = sample_seconds;
    ghost.respawns = std::move(respawns);
    // One material for every part: the ghost reads as one pale shape, and its fade toward the
    // camera is one colour write a frame.
    auto material = Material::create(ShaderKind::Lit, ghost.settings.color, "Ghost");
    material->set_blend_mode(BlendMode::Transparent);
    material->set_depth_first(true);
    material->set_smoothness(0.2f);
    material->set_color(Material::kEmissionColor, {0.22f, 0.36f, 0.5f, 1.0f});
    ghost.material = material;

    // The same shape and places as the player's car (police_car.cpp), so the two line up at the
    // start: the body, the cabin, the light bar and the wheels, merged into one mesh, so the
    // ghost is two draws (its depth, then its colour) whatever it is made of. Its edges are
    // bevelled once, not rounded (the small light bar not at all), and its wheels have ten sides:
    // seen through, pale and without shadow the shape reads the same, at a quarter of the triangles
    // (a software rasteriser pays for each of them twice, and near the camera a ghost's slivers
    // cost it more than its pixels).
    const Vec3 b = car.body;
    const Vec3 body{0.0f, 0.35f, 0.0f};
    const Vec3 cabin = body + Vec3{0.0f, b.y * 0.5f + car.cabin_height * 0.5f - 0.04f, -0.25f};
    const Color white = Color::white();
    roam::MeshBatch batch;
    batch.add(*make_rounded_box(b, 0.14f, 1), glm::translate(Mat4(1.0f), body), white);
    batch.add(*make_rounded_box({b.x * 0.86f, car.cabin_height, car.cabin_length}, 0.12f, 1),
              glm::translate(Mat4(1.0f), cabin), white);
    batch.add(*make_box({b.x * 0.6f, 0.12f, 0.28f}),
              glm::translate(Mat4(1.0f), cabin + Vec3{0.0f, car.cabin_height * 0.5f + 0.07f, 0.0f}),
              white);
    const float track_half = b.x * 0.5f - 0.12f;
    const float axle = b.z * 0.5f - 0.95f;
    const auto wheel = make_cylinder(0.34f, 0.26f, 10, Axis::X);
    for (float x : {-track_half, track_half})
        for (float z : {-axle, axle})
            batch.add(*wheel, glm::translate(Mat4(1.0f), Vec3{x, 0.05f, z}), white);
    GameObject& shape = e.create_object("Shape", &root.transform());
    auto& r = shape.add<MeshRenderer>(batch.build(), material);
    r.set_cast_shadows(false);
    r.set_receive_shadows(false);
    ghost.shape = &r;
    return ghost;
}

} // namespace siren

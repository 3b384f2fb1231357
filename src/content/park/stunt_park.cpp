#include "content/park/stunt_park.h"

#include "content/maps/map_layout.h"
#include "content/maps/mesh_batch.h"
#include "content/maps/terrain.h"
#include "content/scene_kit.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collision_mesh.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_builders.h"

#include <cmath>

namespace siren {

namespace {

// The park is small enough that every feature is a few seconds' drive from the next: the
// start faces the gap jump's run-up with the kickers to either side, the cones to the left,
// the half-pipe and the banked loop beyond, and room to drive round each.
constexpr float kParkSize = 240.0f;
constexpr float kHalf = kParkSize * 0.5f;
constexpr std::uint64_t kSeed = 77;
constexpr Vec3 kSpawn{0.0f, 1.2f, -100.0f};
constexpr Vec3 kHalfPipeAt{40.0f, 0.0f, 20.0f};
constexpr Vec3 kLoopAt{-52.0f, 0.0f, 45.0f};
constexpr float kLoopRadius = 24.0f; // inner edge (metres)
constexpr float kLoopWidth = 10.0f;
constexpr float kJumpStart = -30.0f; // z where the run-up ramp of the gap jump starts
constexpr float kKickersZ = -65.0f;

// Copies the drawn triangles into a collision mesh, so that the wheels follow the same surface the
// player sees.
std::shared_ptr<CollisionMesh> collision_of(const Mesh& mesh) {
    auto c = std::make_shared<CollisionMesh>();
    c->set(mesh.positions(), mesh.indices());
    return c;
}

GameObject& solid_mesh(Engine& e, Transform& parent, const char* name, std::shared_ptr<Mesh> mesh,
                       Color colour, Vec3 position, float yaw = 0.0f) {
    GameObject& o = kit::mesh_object(e, {.parent = &parent,
                                         .name = name,
                                         .mesh = mesh,
                                         .material = kit::material(colour, 0.3f),
                                         .position = position,
                                         .euler = {0.0f, yaw, 0.0f}});
    // The collision mesh is made from the mesh passed in, which is why the call above hands the
    // pointer over without moving it. No rigidbody is added, so the piece stays fixed.
    o.add<MeshCollider>().set_shared_mesh(collision_of(*mesh));
    return o;
}

// A half-pipe along +Z: a flat floor between two quarter circles of `radius`.
std::shared_ptr<Mesh> half_pipe(float radius, float floor, float length) {
    roam::MeshBatch b;
    constexpr int kSteps = 12;
    std::vector<Vec2> profile; // (x, y) across the pipe
    // Counts down so that the profile starts at the left lip. With radius 7 and floor 8, i = 12
    // gives (-11, 7) and i = 0 gives (-4, 0).
    for (int i = kSteps; i >= 0; --i) {
        const float a = kPi * 0.5f * static_cast<float>(i) / kSteps;
        profile.push_back({-floor * 0.5f - std::sin(a) * radius, radius - std::cos(a) * radius});
    }
    // The mirrored right side starts at (4, 0). The flat floor needs no points of its own: it is
    // the strip between the last point of the first loop and the first point of this one.
    for (int i = 0; i <= kSteps; ++i) {
        const float a = kPi * 0.5f * static_cast<float>(i) / kSteps;
        profile.push_back({floor * 0.5f + std::sin(a) * radius, radius - std::cos(a) * radius});
    }
    const float z0 = -length * 0.5f, z1 = length * 0.5f;
    for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
        const Vec2 p = profile[i], q = profile[i + 1];
        // The corners run along the pipe first and across it second, which turns the faces up and
        // inwards. Swapping p and q would turn them over.
        b.add_quad({p.x, p.y, z0}, {p.x, p.y, z1}, {q.x, q.y, z0}, {q.x, q.y, z1}, Color::white());
    }
    auto mesh = b.build();
    mesh->recalculate_normals();
    return mesh;
}

// A banked ring road: inner edge on the ground, outer edge raised by the bank.
std::shared_ptr<Mesh> banked_ring(float radius, float width, float bank_degrees) {
    roam::MeshBatch b;
    constexpr int kSteps = 64;
    // The width is measured along the ground, not up the slope. A width of 14 at 24 degrees raises
    // the outer edge by about 6.2.
    const float rise = width * std::tan(bank_degrees * kDegToRad);
    for (int i = 0; i < kSteps; ++i) {
        // The last segment ends at a full turn, which is the starting angle again, so the ring
        // closes.
        const float a0 = 2.0f * kPi * static_cast<float>(i) / kSteps,
                    a1 = 2.0f * kPi * static_cast<float>(i + 1) / kSteps;
        auto at = [&](float a, float r, float y) {
            return Vec3{std::cos(a) * r, y, std::sin(a) * r};
        };
        // The inner edge sits at 0.05 instead of 0 to keep it from lying in the same plane as the
        // ground.
        b.add_quad(at(a0, radius, 0.05f), at(a1, radius, 0.05f), at(a0, radius + width, rise),
                   at(a1, radius + width, rise), Color::white());
    }
    auto mesh = b.build();
    mesh->recalculate_normals();
    return mesh;
}

} // namespace

StuntPark build_stunt_park(Engine& e, Transform& parent, const WorldInfo& world) {
    StuntPark park;
    GameObject& root = e.create_object("StuntPark", &parent);
    Transform& t = root.transform();
    const Color ground = world.ground;
    const Color asphalt = world_table::material_color("asphalt");
    const Color ramp_colour{0.92f, 0.55f, 0.12f, 1.0f};

    // The ground, with a grid of painted lines so that speed reads.
    GameObject& floor = kit::mesh_object(e, {.parent = &t,
                                             .name = "ParkGround",
                                             .mesh = make_box({kParkSize, 1.0f, kParkSize}),
                                             .material = kit::material(ground, 0.1f),
                                             .position = {0.0f, -0.5f, 0.0f}});
    floor.add<BoxCollider>().set_size({kParkSize, 1.0f, kParkSize});
    roam::MeshBatch lines;
    const float reach = kHalf - 15.0f;
    for (float x = -reach; x <= reach; x += 30.0f) {
        lines.add_box({x, 0.01f, 0.0f}, {0.3f, 0.02f, 2.0f * reach}, {0.95f, 0.95f, 0.9f, 1.0f});
        lines.add_box({0.0f, 0.01f, x}, {2.0f * reach, 0.02f, 0.3f}, {0.95f, 0.95f, 0.9f, 1.0f});
    }
    kit::mesh_object(e, {.parent = &t,
                         .name = "ParkLines",
                         .mesh = lines.build(),
                         .material = kit::material({0.9f, 0.9f, 0.88f, 1.0f})});
    // A wall of blocks round the edge.
    for (int side = 0; side < 4; ++side) {
        const float yaw = 90.0f * static_cast<float>(side);
        const Vec3 pos = quat_from_euler({0.0f, yaw, 0.0f}) * Vec3{0.0f, 1.5f, kHalf - 1.0f};
        GameObject& wall =
            kit::mesh_object(e, {.parent = &t,
                                 .name = "ParkWall",
                                 .mesh = make_box({kParkSize, 3.0f, 2.0f}),
                                 .material = kit::material({0.85f, 0.2f, 0.18f, 1.0f}),
                                 .position = pos,
                                 .euler = {0.0f, yaw, 0.0f}});
        wall.add<BoxCollider>().set_size({kParkSize, 3.0f, 2.0f});
    }

    // Kickers of growing size, two to each side of the run-up, all facing on.
    const float kicker_x[] = {-22.0f, 22.0f, -46.0f, 46.0f};
    for (int i = 0; i < 4; ++i) {
        const float s = 1.0f + 0.45f * static_cast<float>(i);
        roam::build_ramp(e, t, {kicker_x[i], 0.0f, kKickersZ}, 0.0f, {7.0f, 1.4f * s, 8.0f * s},
                         ramp_colour);
    }
    // The half-pipe, along the way on.
    solid_mesh(e, t, "HalfPipe", half_pipe(7.0f, 8.0f, 60.0f), {0.75f, 0.78f, 0.84f, 1.0f},
               kHalfPipeAt);
    // The banked loop.
    solid_mesh(e, t, "BankedLoop", banked_ring(kLoopRadius, kLoopWidth, 24.0f), asphalt, kLoopAt);
    // A jump over a gap, straight ahead of the start: up a ramp onto a platform, across 16 m,
    // onto another, down again, with a run-out before the wall.
    const Color deck{0.55f, 0.58f, 0.62f, 1.0f};
    const float first_deck = kJumpStart + 20.0f + 15.0f; // centre of the first platform
    for (float z : {first_deck, first_deck + 46.0f}) {
        GameObject& p = kit::mesh_object(e, {.parent = &t,
                                             .name = "Platform",
                                             .mesh = make_box({14.0f, 4.0f, 30.0f}),
                                             .material = kit::material(deck, 0.2f),
                                             .position = {0.0f, 2.0f, z}});
        p.add<BoxCollider>().set_size({14.0f, 4.0f, 30.0f});
    }
    roam::build_ramp(e, t, {0.0f, 0.0f, kJumpStart + 10.0f}, 0.0f, {14.0f, 4.0f, 20.0f},
                     ramp_colour);
    // A lip at the end of the first platform throws the car over the gap: a car that arrives at
    // 65 km/h or more lands on the second.
    roam::build_ramp(e, t, {0.0f, 4.0f, first_deck + 15.0f - 3.0f}, 0.0f, {14.0f, 1.2f, 6.0f},
                     ramp_colour);
    roam::build_ramp(e, t, {0.0f, 0.0f, first_deck + 46.0f + 15.0f + 10.0f}, 180.0f,
                     {14.0f, 4.0f, 20.0f}, ramp_colour);
    // Cones to slalom through, left of the start.
    const auto cone = roam::make_cone(0.35f, 0.9f, 10);
    const auto cone_material = kit::material({1.0f, 0.45f, 0.05f, 1.0f}, 0.3f);
    for (int i = 0; i < 30; ++i) {
        const Vec3 at{-62.0f + 4.0f * static_cast<float>(i % 10), 0.0f,
                      -92.0f - 8.0f * static_cast<float>(i / 10)};
        GameObject& c = kit::mesh_object(e, {.parent = &t,
                                             .name = "Cone",
                                             .mesh = cone,
                                             .material = cone_material,
                                             .position = at});
        auto& box = c.add<BoxCollider>();
        box.set_size({0.5f, 0.9f, 0.5f});
        box.set_center({0.0f, 0.45f, 0.0f});
        c.add<Rigidbody>().set_mass(4.0f);
    }
    // Crates to knock over, scattered over the free ground between the features.
    const auto clear_of_features = [](Vec3 p) {
        if (std::abs(p.x) < 12.0f && p.z > kSpawn.z - 12.0f) return false; // start and jump lane
        if (std::abs(p.x - kHalfPipeAt.x) < 16.0f && std::abs(p.z - kHalfPipeAt.z) < 34.0f)
            return false;
        const float loop = std::hypot(p.x - kLoopAt.x, p.z - kLoopAt.z);
        if (loop < kLoopRadius + kLoopWidth + 4.0f) return false;
        if (std::abs(p.z - kKickersZ) < 14.0f && std::abs(p.x) < 54.0f) return false;
        if (p.x < -20.0f && p.x > -68.0f && p.z < -84.0f) return false; // the cones
        return true;
    };
    roam::ContentRandom rng(kSeed);
    const auto crate = make_box({1.2f, 1.2f, 1.2f});
    const auto crate_material = kit::material({0.62f, 0.42f, 0.22f, 1.0f}, 0.1f);
    for (int placed = 0, tries = 0; placed < 30 && tries < 400; ++tries) {
        const Vec3 at{rng.range(-90.0f, 90.0f), 0.6f, rng.range(-105.0f, 95.0f)};
        if (!clear_of_features(at)) continue;
        GameObject& c = kit::mesh_object(e, {.parent = &t,
                                             .name = "Crate",
                                             .mesh = crate,
                                             .material = crate_material,
                                             .position = at,
                                             .euler = {0.0f, rng.range(0.0f, 90.0f), 0.0f}});
        c.add<BoxCollider>().set_size({1.2f, 1.2f, 1.2f});
        c.add<Rigidbody>().set_mass(60.0f);
        ++placed;
    }
    // Stands for the crowd and flags along the wall, so that the park reads as a place.
    roam::MeshBatch stands;
    const Color seat_colours[] = {{0.85f, 0.2f, 0.18f, 1},
                                  {0.15f, 0.35f, 0.85f, 1},
                                  {0.95f, 0.8f, 0.15f, 1},
                                  {0.9f, 0.9f, 0.92f, 1}};
    for (int i = 0; i < 4; ++i) {
        const float x = -kHalf + 30.0f + 60.0f * static_cast<float>(i);
        for (int tier = 0; tier < 4; ++tier) {
            const float row = static_cast<float>(tier);
            stands.add_box({x, 1.0f + 1.6f * row, kHalf + 4.0f + 2.4f * row}, {50.0f, 2.0f, 2.6f},
                           seat_colours[(i + tier) % 4]);
        }
        stands.add_box({x, 9.0f, kHalf + 14.0f}, {52.0f, 0.4f, 10.0f}, {0.85f, 0.85f, 0.88f, 1.0f});
    }
    for (int i = 0; i < 12; ++i) {
        const float z = -kHalf + 10.0f + 20.0f * static_cast<float>(i);
        stands.add_box({kHalf + 3.0f, 5.0f, z}, {0.2f, 10.0f, 0.2f}, {0.8f, 0.8f, 0.82f, 1.0f});
        stands.add_box({kHalf + 3.0f, 9.0f, z + 1.1f}, {0.05f, 1.4f, 2.0f}, seat_colours[i % 4]);
        stands.add_box({-kHalf - 3.0f, 5.0f, z}, {0.2f, 10.0f, 0.2f}, {0.8f, 0.8f, 0.82f, 1.0f});
        stands.add_box({-kHalf - 3.0f, 9.0f, z + 1.1f}, {0.05f, 1.4f, 2.0f},
                       seat_colours[(i + 2) % 4]);
    }
    kit::mesh_object(e, {.parent = &t,
                         .name = "Stands",
                         .mesh = stands.build(),
                         .material = kit::material(Color::white(), 0.3f)});

    // The start: at the south end, the whole park ahead.
    park.spawn = kSpawn;
    park.spawn_yaw = 0.0f;
    return park;
}

} // namespace siren

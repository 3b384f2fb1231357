/*
 * Builds the obstacle props from simple meshes and connects them to the levels. Two tables pair a
 * template path with the function that builds the prop; registration hands those functions to the
 * engine, and the database then loads the templates by the same paths. Registration therefore has
 * to come before the database is built. Separately, a walk over the level hierarchy gives each
 * marker a spawn component whose flags choose the normal or the big list.
 */
#include "content/obstacles.h"

#include "content/scene_kit.h"
#include "platform/physics/box_collider.h"
#include "platform/render/mesh_builders.h"
#include "race/obstacle_spawn.h"
#include "race/obstacles_db.h"

namespace siren {

namespace {

using Builder = void (*)(GameObject&);

// The solid part of a prop: a box standing on the marker.
void solid(GameObject& root, Vec3 size) {
    // The centre is raised by half the height so that the bottom face lies at y = 0: a barrel 0.9
    // m tall gets its centre at 0.45 and spans 0 to 0.9.
    auto& c = root.add<BoxCollider>();
    c.set_size(size);
    c.set_center({0.0f, size.y * 0.5f, 0.0f});
}

// Adds a visual piece only; the collision shape of a prop is the single box from solid(), so a
// change to the parts may need a matching change there.
void part(GameObject& root, const char* name, std::shared_ptr<Mesh> mesh, Color colour, Vec3 at,
          Vec3 euler = {0.0f, 0.0f, 0.0f}, float smooth = 0.25f) {
    kit::mesh_object(root.engine(), {.parent = &root.transform(),
                                     .name = name,
                                     .mesh = std::move(mesh),
                                     .material = kit::material(colour, smooth),
                                     .position = at,
                                     .euler = euler});
}

constexpr Color kOrange{0.98f, 0.42f, 0.08f, 1.0f};
constexpr Color kWhite{0.96f, 0.96f, 0.96f, 1.0f};
constexpr Color kDark{0.1f, 0.1f, 0.11f, 1.0f};

void cone(GameObject& root) {
    part(root, "Base", make_box({0.5f, 0.05f, 0.5f}), kDark, {0.0f, 0.025f, 0.0f});
    const float radii[] = {0.21f, 0.16f, 0.11f, 0.06f};
    // Rings 0.2 m tall centred at 0.15, 0.35, 0.55 and 0.75 stack without gaps from the top of the
    // base at 0.05 up to 0.85, the height of the collider.
    for (int i = 0; i < 4; ++i)
        part(root, "Ring", make_cylinder(radii[i], 0.2f, 16, Axis::Y), i == 1 ? kWhite : kOrange,
             {0.0f, 0.15f + 0.2f * static_cast<float>(i), 0.0f});
    solid(root, {0.45f, 0.85f, 0.45f});
}

void barrel(GameObject& root) {
    part(root, "Drum", make_cylinder(0.3f, 0.9f, 20, Axis::Y), {0.12f, 0.32f, 0.72f, 1.0f},
         {0.0f, 0.45f, 0.0f}, {}, 0.45f);
    // The hoops are 1 cm wider in radius than the drum, so they stand out from its surface.
    for (float y : {0.2f, 0.7f})
        part(root, "Hoop", make_cylinder(0.31f, 0.05f, 20, Axis::Y), {0.7f, 0.7f, 0.72f, 1.0f},
             {0.0f, y, 0.0f}, {}, 0.6f);
    solid(root, {0.6f, 0.9f, 0.6f});
}

void crate(GameObject& root) {
    const Color wood{0.62f, 0.43f, 0.22f, 1.0f};
    part(root, "Box", make_box({1.0f, 1.0f, 1.0f}), wood, {0.0f, 0.5f, 0.0f});
    const Color plank{0.45f, 0.3f, 0.14f, 1.0f};
    // Each plank is centred on a face of the box and turned 45 degrees within that face, about z
    // for the front and back and about x for the sides. Half of its 4 cm thickness shows.
    for (float side : {-1.0f, 1.0f}) {
        part(root, "Plank", make_box({1.02f, 0.12f, 0.04f}), plank, {0.0f, 0.5f, side * 0.5f},
             {0.0f, 0.0f, 45.0f});
        part(root, "Plank", make_box({0.04f, 0.12f, 1.02f}), plank, {side * 0.5f, 0.5f, 0.0f},
             {45.0f, 0.0f, 0.0f});
    }
    solid(root, {1.0f, 1.0f, 1.0f});
}

void barrier(GameObject& root) {
    for (float side : {-0.65f, 0.65f})
        part(root, "Leg", make_box({0.08f, 0.9f, 0.4f}), kWhite, {side, 0.45f, 0.0f});
    // Stripes 0.4 m wide at -0.6, -0.2, 0.2 and 0.6 meet edge to edge and cover -0.8 to 0.8, the
    // collider's full 1.6 m; even ones are red.
    for (int i = 0; i < 4; ++i)
        part(root, "Stripe", make_box({0.4f, 0.3f, 0.06f}),
             i % 2 ? kWhite : Color{0.88f, 0.12f, 0.1f, 1.0f},
             {-0.6f + 0.4f * static_cast<float>(i), 0.75f, 0.0f});
    part(root, "Lamp", make_cylinder(0.07f, 0.1f, 10, Axis::Z), {1.0f, 0.75f, 0.1f, 1.0f},
         {0.0f, 0.98f, 0.0f});
    solid(root, {1.6f, 0.95f, 0.4f});
}

void bus(GameObject& root) {
    const Color yellow{0.97f, 0.74f, 0.1f, 1.0f};
    // The body spans 0.35 to 2.75 m above the ground, and the wheels fill the space below. The
    // collider reaches down to the ground, so nothing can slip under the bus.
    part(root, "Body", make_rounded_box({2.3f, 2.4f, 3.5f}, 0.15f, 3), yellow, {0.0f, 1.55f, 0.0f},
         {}, 0.4f);
    part(root, "Windows", make_box({2.32f, 0.6f, 3.0f}), {0.08f, 0.1f, 0.14f, 1.0f},
         {0.0f, 2.1f, 0.1f}, {}, 0.9f);
    part(root, "Windscreen", make_box({2.0f, 0.8f, 0.04f}), {0.08f, 0.1f, 0.14f, 1.0f},
         {0.0f, 2.0f, 1.76f}, {}, 0.9f);
    for (float x : {-1.0f, 1.0f})
        for (float z : {-1.15f, 1.15f})
            part(root, "Wheel", make_cylinder(0.42f, 0.3f, 16, Axis::X), kDark, {x, 0.42f, z});
    solid(root, {2.3f, 2.8f, 3.5f});
}

void container(GameObject& root) {
    const Color red{0.62f, 0.14f, 0.1f, 1.0f};
    part(root, "Box", make_box({2.4f, 2.6f, 3.0f}), red, {0.0f, 1.3f, 0.0f}, {}, 0.35f);
    // Six ribs run from z = -1.25 to 1.25 in steps of 0.5, standing 4 cm proud of the walls at x =
    // 1.2 and -1.2.
    for (int i = 0; i < 6; ++i)
        for (float side : {-1.0f, 1.0f})
            part(root, "Rib", make_box({0.06f, 2.5f, 0.14f}), {0.5f, 0.1f, 0.08f, 1.0f},
                 {side * 1.21f, 1.3f, -1.25f + 0.5f * static_cast<float>(i)});
    solid(root, {2.4f, 2.6f, 3.0f});
}

void rock(GameObject& root) {
    const Color stone{0.46f, 0.44f, 0.42f, 1.0f};
    // The radius exceeds the height of the centre, so the boulder sinks 0.35 m below the marker
    // and looks bedded in the ground.
    part(root, "Boulder", make_sphere(1.3f, 10, 6), stone, {0.0f, 0.95f, 0.0f},
         {12.0f, 30.0f, 0.0f}, 0.1f);
    part(root, "Boulder", make_sphere(0.8f, 8, 5), {0.4f, 0.38f, 0.36f, 1.0f}, {0.8f, 0.6f, 0.5f},
         {0.0f, 70.0f, 20.0f}, 0.1f);
    solid(root, {2.6f, 2.1f, 2.6f});
}

// The path is a view that owns no text; it stays valid because the tables use string literals.
struct Prop {
    std::string_view path;
    Builder build;
};
const Prop kNormal[] = {{"ObstacleCone", cone},
                        {"ObstacleBarrel", barrel},
                        {"ObstacleCrate", crate},
                        {"ObstacleBarrier", barrier}};
const Prop kBig[] = {
    {"ObstacleBus", bus}, {"ObstacleContainer", container}, {"ObstacleRock", rock}};

std::vector<std::string_view> paths(std::span<const Prop> props) {
    std::vector<std::string_view> out;
    for (const Prop& p : props)
        out.push_back(p.path);
    return out;
}

// Depth-first walk that stops at a marker, so nothing below a marker is examined. A marker that
// already has an ObstacleSpawn keeps it with its flags unchanged, which makes a repeated call
// harmless. Names must match exactly: "BigObstacleMarker" sets isBigObstacle and clears
// isNormalObstacle.
void fit(Transform& t) {
    const std::string& name = t.game_object().name();
    if (name == "ObstacleMarker" || name == "BigObstacleMarker") {
        if (!t.game_object().get<ObstacleSpawn>()) {
            auto& spawn = t.game_object().add<ObstacleSpawn>();
            spawn.isNormalObstacle = name == "ObstacleMarker";
            spawn.isBigObstacle = name == "BigObstacleMarker";
        }
        return;
    }
    for (Transform* c : t.children())
        fit(*c);
}

} // namespace

const std::vector<std::string_view>& normal_obstacle_paths() {
    // Built on the first call and kept for the whole run, so callers may hold on to the reference.
    static const std::vector<std::string_view> p = paths(kNormal);
    return p;
}

const std::vector<std::string_view>& big_obstacle_paths() {
    static const std::vector<std::string_view> p = paths(kBig);
    return p;
}

void register_obstacle_templates(Engine& engine) {
    // Spans give the two arrays, of four and three props, one common type so that a single loop
    // can serve both.
    for (const auto& list : {std::span<const Prop>(kNormal), std::span<const Prop>(kBig)})
        for (const Prop& p : list)
            engine.register_template(std::string(p.path), p.build);
}

// Each call creates another ObstaclesDB object. Templates are appended in table order.
ObstaclesDB& build_obstacles_db(Engine& engine) {
    auto& db = engine.create_object("ObstaclesDB").add<ObstaclesDB>();
    for (std::string_view p : normal_obstacle_paths())
        db.NormalObstacles.push_back(engine.load_template(p));
    for (std::string_view p : big_obstacle_paths())
        db.BigObstacles.push_back(engine.load_template(p));
    return db;
}

// The walk starts at `levels` itself, so it is fitted too if it bears a marker name.
void fit_obstacle_markers(Transform& levels) {
    fit(levels);
}

} // namespace siren

/*
 * Turns a level's data into a tree of scene objects. Boxes with a position and a yaw go through
 * volume(), and track pieces go through piece(), which adds the shape, the collider and the road
 * or ramp markings. build_level runs through the lists in turn and groups the results under named
 * parents. While it builds the track it also collects the surfaces a car may stand on, which the
 * fall rule takes over once the track is complete. The finished root is left inactive for the
 * caller to switch on.
 */
#include "content/level_builder.h"

#include "content/levels/world_table.h"
#include "content/scene_kit.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collision_mesh.h"
#include "platform/physics/mesh_collider.h"
#include "platform/render/mesh_builders.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/static_batch.h"
#include "race/check_point.h"
#include "race/check_point_script.h"
#include "race/fall_watch.h"
#include "race/level_finish.h"
#include "race/player_reposition.h"
#include "vehicle/verge_grip.h"

namespace siren {

namespace {

// A wall's surface against the car's body (Bullet multiplies the two sides' friction: with the
// body's 0.5 a car slides along at 0.06). The small bounce off a wall is the car's WallDeflect.
constexpr float kWallFriction = 0.12f;
constexpr float kWallRestitution = 0.15f;
constexpr float kVergeWidth = 2.0f; // m beside each side of a road
constexpr float kVergeDrop = 0.06f; // m below the road's top

// Takes the drawn mesh's own vertices and triangles, so the car drives on exactly the slope that
// is seen.
std::shared_ptr<CollisionMesh> collision_from(const Mesh& mesh) {
    auto c = std::make_shared<CollisionMesh>();
    c->set(mesh.positions(), mesh.indices());
    return c;
}

// A box volume: the object sits at the bottom-face centre; the shape is lifted half its height.
GameObject& volume(Engine& e, Transform& parent, std::string name, const LevelBox& box,
                   bool trigger) {
    GameObject& o = e.create_object(std::move(name), &parent);
    o.transform().set_local_position(box.position);
    // Only yaw is applied, so a volume always stands upright within its parent.
    o.transform().set_local_euler_angles({0.0f, box.yaw, 0.0f});
    auto& c = o.add<BoxCollider>();
    c.set_size(box.size);
    c.set_center({0.0f, box.size.y * 0.5f, 0.0f});
    c.set_trigger(trigger);
    return o;
}

// Beside every road a verge: a strip of rough ground a little below the road's top, so that a
// wheel or two off the edge, or a corner cut over it, is no fall. Its collider is tagged
// kVergeTag: a car's wheels there lose grip and roll heavily (VergeGrip).
void add_verges(Engine& e, Transform& road, const TrackPiece& p, const WorldInfo& world) {
    // A verge is as thick and as long as its road. It is a child of the piece, so it follows the
    // road's position and tilt.
    const Vec3 size{kVergeWidth, p.size.y, p.size.z};
    const auto mesh = make_box(size); // the two sides share one mesh
    const Color base = world_table::material_color("dirt", world);
    // Half dirt and half the world's ground colour, so the strip reads as a blend between the two.
    const Color colour{0.5f * (base.r + world.ground.r), 0.5f * (base.g + world.ground.g),
                       0.5f * (base.b + world.ground.b), 1.0f};
    // For a road 10 m wide the centres fall at -6 and +6 m, so each strip covers 5 to 7 m and
    // meets the road's edge without a gap. The drop is taken from the height of the centre, which
    // puts the top 6 cm below the road.
    for (float side : {-1.0f, 1.0f}) {
        GameObject& v = kit::mesh_object(e, {.parent = &road,
                                             .name = "Verge",
                                             .mesh = mesh,
                                             .material = kit::material(colour, 0.05f),
                                             .position = {side * (p.size.x + kVergeWidth) * 0.5f,
                                                          p.size.y * 0.5f - kVergeDrop, 0.0f}});
        v.get<MeshRenderer>()->set_static_batching(true);
        v.set_tag(kVergeTag);
        v.add<BoxCollider>().set_size(size);
    }
}

// The piece's object carries the position and rotation, with its origin at the centre of the
// bottom face. The visible shape is a child lifted by half the height, and the collider sits on
// that child, so it needs no offset of its own.
GameObject& piece(Engine& e, Transform& parent, const TrackPiece& p, int index,
                  const WorldInfo& world) {
    GameObject& o =
        e.create_object(std::string(piece_type_name(p.type)) + std::to_string(index), &parent);
    o.transform().set_local_position(p.position);
    o.transform().set_local_euler_angles(p.rotation);
    // A colour given for the piece itself wins over the colour of its material in this world.
    const Color colour = p.colour ? *p.colour : world_table::material_color(p.material, world);
    const Vec3 centre{0.0f, p.size.y * 0.5f, 0.0f};
    if (p.type == PieceType::Ramp) {
        auto mesh = make_wedge(p.size);
        GameObject& shape = kit::mesh_object(e, {.parent = &o.transform(),
                                                 .name = "Shape",
                                                 .mesh = mesh,
                                                 .material = kit::material(colour, 0.25f),
                                                 .position = centre});
        shape.get<MeshRenderer>()->set_static_batching(true);
        // A box would not fit the slope, so a ramp collides by its triangles.
        shape.add<MeshCollider>().set_shared_mesh(collision_from(*mesh));
        // Chevrons on the slope show which way to drive.
        const float angle = std::atan2(p.size.y, p.size.z) * kRadToDeg;
        const auto chevron = make_box({p.size.x * 0.5f, 0.02f, 0.3f}); // one mesh for the three
        for (int i = 0; i < 3; ++i) {
            // The three chevrons lie at a quarter, half and three quarters of the slope, rising
            // towards +z. On a ramp 2 m high and 8 m long the first is at a height of 0.5 m, plus
            // 2 cm to clear the surface, and at z = -2. The negative pitch lays them along the
            // slope.
            const float t = 0.25f + 0.25f * static_cast<float>(i);
            kit::mesh_object(
                e, {.parent = &o.transform(),
                    .name = "Chevron",
                    .mesh = chevron,
                    .material = kit::material({1.0f, 0.95f, 0.85f, 1.0f}),
                    .position = {0.0f, p.size.y * t + 0.02f, -p.size.z * 0.5f + p.size.z * t},
                    .euler = {-angle, 0.0f, 0.0f}})
                .get<MeshRenderer>()
                ->set_static_batching(true);
        }
        // A ramp ends here, so it gets neither the wall friction nor verges nor dashes.
        return o;
    }
    GameObject& shape = kit::mesh_object(
        e, {.parent = &o.transform(),
            .name = "Shape",
            .mesh = make_box(p.size),
            .material = kit::material(colour, p.type == PieceType::Road ? 0.15f : 0.3f),
            .position = centre});
    shape.get<MeshRenderer>()->set_static_batching(true);
    auto& collider = shape.add<BoxCollider>();
    collider.set_size(p.size);
    if (p.type == PieceType::Wall || p.type == PieceType::Platform) {
        // Walls, rails and the sides of blocks are slick and give a little: a car that meets one
        // slides along it.
        collider.set_friction(kWallFriction);
        collider.set_restitution(kWallRestitution);
    }
    if (p.type == PieceType::Road) add_verges(e, o.transform(), p, world);
    // One dash for each full 6 m, the first centred 3 m from the start. A road of 20 m gets three,
    // at z = -7, -1 and 5, each 2.5 m long with gaps of 3.5 m. Shorter roads, up to 8 m, stay
    // unmarked.
    if (p.type == PieceType::Road && p.size.z > 8.0f) {
        // Dashed centre line.
        const int dashes = static_cast<int>(p.size.z / 6.0f);
        const auto dash = make_box({0.2f, 0.02f, 2.5f}); // the road's dashes share one mesh
        for (int i = 0; i < dashes; ++i)
            kit::mesh_object(e,
                             {.parent = &o.transform(),
                              .name = "Dash",
                              .mesh = dash,
                              .material = kit::material({0.95f, 0.92f, 0.75f, 1.0f}),
                              .position = {0.0f, p.size.y + 0.01f,
                                           -p.size.z * 0.5f + 3.0f + 6.0f * static_cast<float>(i)}})
                .get<MeshRenderer>()
                ->set_static_batching(true);
    }
    return o;
}

} // namespace

// `controller` is only referred to by the finish volume. A level without a finish makes no use of
// it.
GameObject& build_level(Engine& e, const LevelData& level, Transform& parent,
                        GameObject& controller, const WorldInfo& world) {
    // The stored index counts from 0 and the name from 1, so index 0 ends in "_1".
    const std::string name =
        std::string(level_family_name(level.family)) + "_" + std::to_string(level.index + 1);
    GameObject& root = e.create_object(name, &parent);
    Transform& rt = root.transform();

    GameObject& track = e.create_object("Track", &rt);
    track.add<StaticBatch>(); // the pieces are static: a few draws per look
    std::vector<FallSurface> surfaces;
    for (std::size_t i = 0; i < level.pieces.size(); ++i) {
        const TrackPiece& p = level.pieces[i];
        GameObject& o = piece(e, track.transform(), p, static_cast<int>(i), world);
        // Walls are no surface to drive on, so they stay out of the list. A road passes on the
        // width of its verges, since only roads have them, and a ramp is marked because its top is
        // not level.
        if (p.type != PieceType::Wall)
            surfaces.push_back({&o, p.size, p.type == PieceType::Road ? kVergeWidth : 0.0f,
                                p.type == PieceType::Ramp});
    }

    GameObject& checkpoints = e.create_object("Checkpoints", &rt);
    for (std::size_t i = 0; i < level.checkpoints.size(); ++i) {
        GameObject& v = volume(e, checkpoints.transform(), "Checkpoint" + std::to_string(i + 1),
                               level.checkpoints[i], true);
        // Numbers start at 1 and follow the order of the level's list, the same as in the object's
        // name, so reordering the list renumbers the gates.
        v.add<CheckPoint>().number = static_cast<int>(i + 1);
    }
    GameObject& fails = e.create_object("FailVolumes", &rt);
    for (std::size_t i = 0; i < level.fail_volumes.size(); ++i)
        volume(e, fails.transform(), "Fail" + std::to_string(i + 1), level.fail_volumes[i], true)
            .add<PlayerReposition>();
    // The solid ground under the track, and lying on it the fail volume that catches a car
    // that leaves the track.
    const LevelBox ground = level_ground(level);
    // The only volume here besides the hurdles that is solid rather than a trigger. Its drawn box
    // is lifted by half its height, as volume() lifts the collider, so the two coincide.
    GameObject& g = volume(e, rt, "Ground", ground, false);
    kit::mesh_object(e, {.parent = &g.transform(),
                         .name = "Shape",
                         .mesh = make_box(ground.size),
                         .material = kit::material(world.ground, 0.05f),
                         .position = {0.0f, ground.size.y * 0.5f, 0.0f}});
    // Placed under the same parent as the level's own fail volumes and given the same
    // PlayerReposition, so touching the ground is handled like entering any of them.
    volume(e, fails.transform(), "GroundFail", ground_fail_volume(level), true)
        .add<PlayerReposition>();
    // And the fall rule: the car's body more than a metre below the track's surface.
    fails.add<FallWatch>().surfaces = std::move(surfaces);

    // The finish is optional. Without one, neither the volume nor the arch is built.
    if (level.finish) {
        GameObject& f = volume(e, rt, "Finish", *level.finish, true);
        auto& lf = f.add<LevelFinish>();
        lf.level = &controller;
        // A finish arch: two posts and a chequered banner.
        const Vec3 s = level.finish->size;
        auto post = kit::material({0.9f, 0.9f, 0.92f, 1.0f});
        const auto post_mesh = make_box({0.4f, 5.0f, 0.4f});
        // The banner is eight panels side by side from post to post. For a finish 10 m wide the
        // span is 10.6 m and each panel 1.325 m, with centres from -4.6375 to 4.6375. Its outer
        // edges then fall on the post centres at 5.3 m either side.
        const auto banner_mesh = make_box({(s.x + 0.6f) / 8.0f, 0.9f, 0.15f});
        for (float side : {-1.0f, 1.0f})
            kit::mesh_object(e, {.parent = &f.transform(),
                                 .name = "Post",
                                 .mesh = post_mesh,
                                 .material = post,
                                 .position = {side * (s.x * 0.5f + 0.3f), 2.5f, 0.0f}});
        // Odd panels are dark and even ones light, which gives the chequered look.
        for (int i = 0; i < 8; ++i)
            kit::mesh_object(e,
                             {.parent = &f.transform(),
                              .name = "Banner",
                              .mesh = banner_mesh,
                              .material = kit::material(i % 2 ? Color{0.05f, 0.05f, 0.05f, 1}
                                                              : Color{0.97f, 0.97f, 0.97f, 1}),
                              .position = {-(s.x + 0.6f) * 0.5f +
                                               (s.x + 0.6f) / 8.0f * (static_cast<float>(i) + 0.5f),
                                           4.7f, 0.0f}});
    }
    GameObject& zones = e.create_object("EndZones", &rt);
    for (std::size_t i = 0; i < level.end_zones.size(); ++i) {
        GameObject& z = volume(e, zones.transform(), "EndZone" + std::to_string(i + 1),
                               level.end_zones[i], true);
        z.add<CheckPointScript>();
        // The pad marks the whole floor of the zone. It is 3 cm thick and centred 2 cm up, so its
        // underside clears the zone's base by 5 mm.
        kit::mesh_object(
            e, {.parent = &z.transform(),
                .name = "Pad",
                .mesh = make_box({level.end_zones[i].size.x, 0.03f, level.end_zones[i].size.z}),
                .material = kit::glow({0.15f, 0.85f, 0.35f, 1.0f}),
                .position = {0.0f, 0.02f, 0.0f}});
    }
    GameObject& hurdles = e.create_object("Hurdles", &rt);
    for (std::size_t i = 0; i < level.hurdles.size(); ++i) {
        const LevelBox& h = level.hurdles[i];
        // Not a trigger, so a car really hits the hurdle. The tag tells that contact apart from
        // one with a wall.
        GameObject& o = volume(e, hurdles.transform(), "Hurdle" + std::to_string(i + 1), h, false);
        o.set_tag("HurdleCrash");
        // Stripes are at least about 0.6 m wide and divide the hurdle evenly: 2 m gives three of
        // 0.667 m, centred at -0.667, 0 and 0.667. The lower limit of one keeps a hurdle narrower
        // than 0.6 m from dividing by zero.
        const int stripes = std::max(1, static_cast<int>(h.size.x / 0.6f));
        const auto stripe = make_box({h.size.x / static_cast<float>(stripes), h.size.y, h.size.z});
        for (int s = 0; s < stripes; ++s)
            kit::mesh_object(
                e, {.parent = &o.transform(),
                    .name = "Stripe",
                    .mesh = stripe,
                    .material = kit::material(s % 2 ? Color{0.95f, 0.95f, 0.95f, 1}
                                                    : Color{0.9f, 0.15f, 0.12f, 1}),
                    .position = {-h.size.x * 0.5f + h.size.x / static_cast<float>(stripes) *
                                                        (static_cast<float>(s) + 0.5f),
                                 h.size.y * 0.5f, 0.0f}});
    }
    GameObject& markers = e.create_object("ObstacleMarkers", &rt);
    // A marker has no shape or collider here, only a place and a heading. The big ones differ by
    // name alone, so the names must stay as they are for code that looks them up.
    for (const ObstacleMarker& m : level.obstacle_markers) {
        GameObject& o =
            e.create_object(m.big ? "BigObstacleMarker" : "ObstacleMarker", &markers.transform());
        o.transform().set_local_position(m.position);
        o.transform().set_local_euler_angles({0.0f, m.yaw, 0.0f});
    }
    // The level stays out of play until the caller activates its root, so several can be built
    // beforehand.
    root.set_active(false);
    return root;
}

} // namespace siren

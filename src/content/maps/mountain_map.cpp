/*
 * Builds the mountain map: hills with a massif, a plateau on top and a serpentine road up to it.
 * Heights are settled in order: hills, plateau, then the roads through lay_out_roads. The
 * serpentine's samples, taken back from the layout, place the checkpoints and the start. Fail
 * volumes round the cliffs hold RoamRespawn components that point at that start. Their score is
 * filled in last, because the screen it belongs to is made by build_roam_scene.
 */
#include "content/maps/map_layout.h"
#include "content/maps/open_map.h"
#include "content/maps/roam_scene.h"
#include "content/maps/scenery.h"
#include "content/scene_kit.h"
#include "platform/physics/box_collider.h"
#include "platform/render/mesh_builders.h"
#include "race/check_point.h"
#include "race/roam_respawn.h"
#include "race/score_creator.h"

#include <algorithm>
#include <cmath>

namespace siren {

using namespace roam;

namespace {

constexpr std::uint32_t kSeed = 8848;
// The massif, the plateau, the fail volumes and the sign are placed from this point, but the
// serpentine's points are written out by hand and have to be moved along with it.
const Vec2 kSummit{-400.0f, 400.0f}; // the plateau over the cliffs
constexpr float kPlateauSize = 100.0f;
constexpr float kPlateauHeight = 78.0f;

RenderSettings mountain_look() {
    RenderSettings s;
    s.ambient_sky = {0.60f, 0.68f, 0.80f, 1.0f};
    s.ambient_ground = {0.36f, 0.34f, 0.30f, 1.0f};
    s.ambient_intensity = 0.55f;
    s.fog_color = {0.70f, 0.78f, 0.86f, 1.0f};
    s.fog_start = 160.0f;
    s.fog_end = 820.0f;
    s.sky_top = {0.20f, 0.40f, 0.75f, 1.0f};
    s.sky_horizon = {0.72f, 0.80f, 0.88f, 1.0f};
    s.sky_ground = {0.40f, 0.40f, 0.38f, 1.0f};
    s.shadow_distance = 70.0f;
    return s;
}

// Gives the natural height before the plateau and roads are cut in. The massif adds 55 m at the
// summit, 55 * 0.25 = 13.75 m at half its 330 m radius, and nothing beyond. The clamp matters:
// without it the square would rise again outside the radius.
float mountain_height(float x, float z) {
    float h = 22.0f * hills(x, z, 320.0f, kSeed) + 6.0f * hills(x, z, 90.0f, kSeed + 5);
    // The massif under the plateau, falling steeply on its far sides.
    const float d = glm::length(Vec2{x, z} - kSummit);
    const float t = std::clamp(1.0f - d / 330.0f, 0.0f, 1.0f);
    h += 55.0f * t * t;
    return h;
}

// A trigger box across the road at sample `i`, facing along the road.
GameObject& volume_across(Engine& e, Transform& parent, const char* name, const RoadSamples& road,
                          std::size_t i, Vec3 size) {
    // The heading is taken from the samples either side of i; at the ends of the road the missing
    // neighbour is replaced by the sample itself, so no index leaves the array.
    const Vec3 p = road.points[i];
    const Vec3 d =
        road.points[std::min(i + 1, road.points.size() - 1)] - road.points[i > 0 ? i - 1 : 0];
    GameObject& o = e.create_object(name, &parent);
    // Raised by half its height, so the box stands on the road. Children placed in it therefore
    // measure from its middle, not from the ground.
    o.transform().set_position(p + Vec3{0.0f, size.y * 0.5f, 0.0f});
    o.transform().set_euler_angles({0.0f, std::atan2(d.x, d.z) * kRadToDeg, 0.0f});
    auto& box = o.add<BoxCollider>();
    box.set_size(size);
    box.set_trigger(true);
    return o;
}

} // namespace

void build_mountain_scene(Engine& e) {
    Heightfield field(kMapSize, 5.0f);
    field.fill(mountain_height);
    // The plateau stands well above the massif: cliffs all round but for the serpentine's end.
    field.level_rect(kSummit, {kPlateauSize, kPlateauSize}, kPlateauHeight, 6.0f);

    LayoutSpec spec{.seed = kSeed,
                    .ring_radius = 330.0f,
                    .ring_wobble = 35.0f,
                    .asphalt = {0.24f, 0.24f, 0.26f, 1.0f},
                    .pad = {0.36f, 0.36f, 0.38f, 1.0f},
                    .ramp = {0.90f, 0.75f, 0.10f, 1.0f},
                    .car_park = {230.0f, -200.0f}};
    // The serpentine: from the ring's north-west up the massif in hairpins to the plateau's
    // south-east corner, climbing evenly.
    RoadPath serpentine{.points = {{-235.0f, 235.0f},
                                   {-180.0f, 330.0f},
                                   {-250.0f, 300.0f},
                                   {-320.0f, 250.0f},
                                   {-260.0f, 330.0f},
                                   {-210.0f, 400.0f},
                                   {-290.0f, 370.0f},
                                   {-335.0f, 350.0f},
                                   {-372.0f, 372.0f}},
                        .width = 10.0f};
    // Read before the roads are laid, so this is the natural height at the foot.
    const float start_h = field.height(-235.0f, 235.0f);
    // One height for each point, in equal steps: with 9 points the fifth gets exactly half the
    // climb. The steps are equal per point and not per metre, so the shorter legs are steeper.
    for (std::size_t i = 0; i < serpentine.points.size(); ++i)
        serpentine.heights.push_back(start_h +
                                     (kPlateauHeight - start_h) * static_cast<float>(i) /
                                         static_cast<float>(serpentine.points.size() - 1));
    const Layout layout = lay_out_roads(field, spec, {serpentine});
    // lay_out_roads adds the extra roads last, so back() is the serpentine as long as it remains
    // the last one passed in. The reference points into layout.
    const RoadSamples& climb = layout.roads.back();

    GameObject& map = e.create_object("Map");
    build_ground(e, map.transform(), field, [](Vec3 p, float slope, float road) {
        const float grit = 0.04f * value_noise(p.x * 0.15f, p.z * 0.15f, 3);
        // Steepness is tested first, so cliff faces above 70 m stay rock while the level plateau
        // at 78 m turns white.
        if (slope > 0.45f)
            return Color{0.42f + grit, 0.40f + grit, 0.38f + grit, 1.0f}; // cliff rock
        if (p.y > 70.0f) return Color{0.92f, 0.93f, 0.96f, 1.0f};         // snow cap
        if (road < 8.0f) return Color{0.46f, 0.42f, 0.34f, 1.0f};
        return Color{0.30f + grit, 0.46f + grit, 0.24f, 1.0f};
    });
    build_layout(e, map.transform(), field, layout, spec);

    // Checkpoints up the serpentine and on the plateau; falling off the cliffs puts the car back
    // on the last one passed.
    GameObject& checkpoints = e.create_object("Checkpoints", &map.transform());
    const std::size_t n = climb.points.size();
    int number = 0;
    // Indices rise along the road, so the numbers 1 to 5 follow the climb: 100 samples give 20,
    // 40, 60, 80 and 97. The subtraction is unsigned and needs at least three samples; with 15 or
    // fewer, the last gate would no longer come after the fourth.
    for (std::size_t i : {n / 5, 2 * n / 5, 3 * n / 5, 4 * n / 5, n - 3}) {
        GameObject& c = volume_across(e, checkpoints.transform(), "Checkpoint", climb, i,
                                      {climb.width + 6.0f, 6.0f, 3.0f});
        c.add<CheckPoint>().number = ++number;
        // Flags either side of the road.
        for (float side : {-1.0f, 1.0f})
            kit::mesh_object(e, {.parent = &c.transform(),
                                 .name = "Flag",
                                 .mesh = make_box({0.3f, 4.0f, 0.3f}),
                                 .material = kit::glow({1.0f, 0.85f, 0.1f, 1.0f}),
                                 .position = {side * (climb.width * 0.5f + 1.0f), -1.0f, 0.0f}});
    }
    // The run starts at the foot of the serpentine, facing up it.
    const Vec3 foot = climb.points[3];
    // Starts at the fourth sample, a little way up from the ring, and looks two samples ahead for
    // the heading. The road must have at least six samples.
    const Vec3 up_road = climb.points[5] - climb.points[3];
    const Vec3 spawn = foot + Vec3{0.0f, 1.2f, 0.0f};
    const float spawn_yaw = std::atan2(up_road.x, up_road.z) * kRadToDeg;
    // The fail volumes keep a pointer to this object, so it has to stay alive as long as they do.
    // It stands exactly where the car spawns.
    GameObject& start = e.create_object("RoadStart", &map.transform());
    start.transform().set_position(spawn);
    start.transform().set_euler_angles({0.0f, spawn_yaw, 0.0f});
    GameObject& falls = e.create_object("FailVolumes", &map.transform());
    // Collected so that their score can be set once the scene exists.
    std::vector<RoamRespawn*> respawns;
    // Around the plateau, a little below its edge, on the three sides away from the road.
    const float half = kPlateauSize * 0.5f;
    // Offsets from the summit. The first two boxes cover the whole -x and +z sides, from 50 to 110
    // m out. The third covers the +x side only from z = 0 to 70, which leaves the corner where the
    // road arrives open.
    const struct {
        Vec2 offset;
        Vec2 size;
    } sides[] = {{{-half - 30.0f, 0.0f}, {60.0f, kPlateauSize + 120.0f}},
                 {{0.0f, half + 30.0f}, {kPlateauSize + 120.0f, 60.0f}},
                 {{half + 30.0f, 35.0f}, {60.0f, 70.0f}}};
    for (const auto& s : sides) {
        GameObject& f = e.create_object("Fall", &falls.transform());
        // Centred at 38 m and 64 m tall, the box spans 6 to 70 m. Its top is 8 m below the
        // plateau, so driving near the edge does not set it off.
        f.transform().set_position(
            {kSummit.x + s.offset.x, kPlateauHeight - 40.0f, kSummit.y + s.offset.y});
        auto& box = f.add<BoxCollider>();
        box.set_size({s.size.x, 64.0f, s.size.y});
        box.set_trigger(true);
        auto& r = f.add<RoamRespawn>();
        r.start = &start;
        respawns.push_back(&r);
    }

    // Pines on the lower slopes.
    Scenery scenery;
    GameObject& solids = e.create_object("Trees", &map.transform());
    auto cone = make_cone(1.0f, 1.0f, 8);
    ContentRandom rng(kSeed);
    for (int placed = 0, tries = 0; placed < 500 && tries < 6000; ++tries) {
        const float x = rng.range(-600.0f, 600.0f), z = rng.range(-600.0f, 600.0f);
        const float h = field.height(x, z);
        // The limit of 60 m keeps the pines below the snow and off the plateau. Skipped spots
        // still count as tries, so the loop ends even when 500 trees do not fit.
        if (field.road_distance(x, z) < 15.0f || h > 60.0f) continue;
        const float size = rng.range(0.9f, 1.6f);
        MeshBatch& b = scenery.at(x, z);
        // The trunk reaches from the ground to twice size.
        b.add_box({x, h + size, z}, {0.4f * size, 2.0f * size, 0.4f * size},
                  {0.34f, 0.24f, 0.15f, 1.0f});
        // The cone is placed by its base, at 1.5 times size, so it overlaps the trunk's top and
        // ends at 7 times size. For size 1 that is 1.5 to 7 m.
        b.add(
            *cone,
            trs({x, h + 1.5f * size, z}, quat_identity(), {2.2f * size, 5.5f * size, 2.2f * size}),
            {0.12f, 0.30f + 0.05f * rng.next(), 0.15f, 1.0f});
        // Follows the trunk rather than the cone: 0.6 m wide for size 1, against branches 4.4 m
        // across.
        Scenery::collider(e, solids.transform(), {x, h + 1.5f * size, z},
                          {0.6f * size, 3.0f * size, 0.6f * size});
        ++placed;
    }
    scenery.build(e, map.transform());
    // A low wall along the plateau's road side, so that its edge reads.
    kit::mesh_object(e, {.parent = &map.transform(),
                         .name = "SummitSign",
                         .mesh = make_box({8.0f, 3.0f, 0.4f}),
                         .material = kit::material({0.85f, 0.2f, 0.15f, 1.0f}),
                         .position = {kSummit.x, kPlateauHeight + 1.6f, kSummit.y + 20.0f}});

    // Uses the same spawn and yaw as RoadStart, so the first start and a return to the foot agree.
    // The result is kept for its score.
    const RoamScene scene =
        build_roam_scene(e, {.look = mountain_look(),
                             .sun = {.pitch = 40.0f, .yaw = -60.0f, .intensity = 1.1f},
                             .far_clip = 900.0f,
                             .spawn = spawn,
                             .spawn_yaw = spawn_yaw});
    // The volumes were made before the screen, so the link between them can only be completed
    // here.
    for (RoamRespawn* r : respawns)
        r->score = scene.screen.score;
}

} // namespace siren

/*
 * Builds the desert map. desert_height shapes dunes, mesas and a canyon, the shared layout lays
 * its roads into that field, and the ground, cacti and boulders are built on the result. The
 * scatter reads height and road_distance from the field, so it has to run after the roads are
 * laid. The canyon's walls and its road both come from kCanyon, so moving a point there moves the
 * two together.
 */
#include "content/maps/map_layout.h"
#include "content/maps/open_map.h"
#include "content/maps/roam_scene.h"
#include "content/maps/scenery.h"
#include "content/scene_kit.h"
#include "platform/render/mesh_builders.h"

#include <algorithm>
#include <cmath>

namespace siren {

using namespace roam;

namespace {

constexpr std::uint32_t kSeed = 4242;

RenderSettings desert_look() {
    RenderSettings s;
    s.ambient_sky = {0.75f, 0.70f, 0.62f, 1.0f};
    s.ambient_ground = {0.55f, 0.42f, 0.30f, 1.0f};
    s.ambient_intensity = 0.55f;
    s.fog_color = {0.92f, 0.82f, 0.66f, 1.0f};
    s.fog_start = 150.0f;
    s.fog_end = 780.0f;
    s.sky_top = {0.25f, 0.48f, 0.82f, 1.0f};
    s.sky_horizon = {0.93f, 0.84f, 0.68f, 1.0f};
    s.sky_ground = {0.70f, 0.55f, 0.38f, 1.0f};
    s.shadow_distance = 70.0f;
    return s;
}

// The canyon road along the south edge of the map, and where the link from the ring meets it.
const std::vector<Vec2> kCanyon = {{-590.0f, -470.0f}, {-380.0f, -560.0f}, {-150.0f, -520.0f},
                                   {0.0f, -560.0f},    {180.0f, -590.0f},  {400.0f, -530.0f},
                                   {590.0f, -560.0f}};
// Has to match a point of kCanyon, here the fourth: the link road ends on it and the canyon walls
// open round it.
const Vec2 kCanyonGate{0.0f, -560.0f};

// Projects p onto each straight segment, clamps to the segment's ends and keeps the shortest
// distance. Neighbouring points must differ, since the squared segment length is the divisor. A
// path of fewer than two points gives 1e9, which counts as far away.
float distance_to_path(Vec2 p, const std::vector<Vec2>& path) {
    float best = 1e9f;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const Vec2 ab = path[i + 1] - path[i];
        const float t = std::clamp(glm::dot(p - path[i], ab) / glm::dot(ab, ab), 0.0f, 1.0f);
        best = std::min(best, glm::length(p - (path[i] + ab * t)));
    }
    return best;
}

// Eases from 0 at a to 1 at b, flat at both ends. With a above b it falls instead: smooth_step(80,
// 60, x) is 1 at 60, 0.5 at 70 and 0 at 80. The two edges must differ.
float smooth_step(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Adds up the terrain height at one point before roads exist. A dune crest lies where the noise
// crosses zero, since ridge is 1 there, and squaring narrows it. A mesa rises 32 m while its noise
// goes from 0.32 to 0.40; that narrow band makes the sides steep.
float desert_height(float x, float z) {
    // Dunes: long ridges across the wind, and broad swells.
    const float ridge = 1.0f - std::abs(value_noise(x * 0.012f + z * 0.004f, z * 0.02f, kSeed));
    float h = 7.0f * ridge * ridge + 14.0f * hills(x, z, 280.0f, kSeed + 3, 3);
    // Mesas: flat-topped rocks where the broad noise is high.
    const float mesa = hills(x, z, 220.0f, kSeed + 11, 2);
    h += 32.0f * smooth_step(0.32f, 0.40f, mesa);
    // The canyon: steep walls beside the canyon road, open where the link road comes in.
    const float d = distance_to_path({x, z}, kCanyon);
    const float gate = smooth_step(25.0f, 60.0f, glm::length(Vec2{x, z} - kCanyonGate));
    // Across the canyon the ground is untouched up to 17 m from the path, climbs to 30 m at 28 m,
    // holds to 60 m and is back to nothing at 80 m. Within 25 m of the gate the factor is 0, so no
    // wall blocks the link road.
    h += 30.0f * smooth_step(17.0f, 28.0f, d) * smooth_step(80.0f, 60.0f, d) * gate;
    return h;
}

} // namespace

void build_desert_scene(Engine& e) {
    Heightfield field(kMapSize, 5.0f);
    field.fill(desert_height);
    const Color sand{0.86f, 0.71f, 0.48f, 1.0f};
    LayoutSpec spec{.seed = kSeed,
                    .ring_radius = 370.0f,
                    .ring_wobble = 40.0f,
                    .asphalt = {0.27f, 0.25f, 0.24f, 1.0f},
                    .pad = {0.40f, 0.37f, 0.34f, 1.0f},
                    .ramp = {0.80f, 0.25f, 0.15f, 1.0f},
                    .car_park = {200.0f, 190.0f}};
    RoadPath canyon{.points = kCanyon, .width = 12.0f};
    RoadPath link{.points = {{0.0f, -380.0f}, {10.0f, -450.0f}, {0.0f, -520.0f}, kCanyonGate},
                  .width = 11.0f};
    const Layout layout = lay_out_roads(field, spec, {canyon, link});

    GameObject& map = e.create_object("Map");
    build_ground(e, map.transform(), field, [sand](Vec3 p, float slope, float road) {
        const float ripple = 0.04f * value_noise(p.x * 0.3f, p.z * 0.08f, 9);
        // Tested before the road, so steep or high ground keeps its rock colour right up to the
        // asphalt.
        if (slope > 0.35f || p.y > 30.0f)
            return Color{0.70f + ripple, 0.38f + ripple, 0.24f, 1.0f}; // red rock
        if (road < 8.0f) return Color{0.74f, 0.62f, 0.44f, 1.0f};
        // Hollows darken and crests lighten, up to 0.05 at 12 m: a height of 6 m adds 0.025.
        const float shade = 0.05f * std::clamp(p.y / 12.0f, -1.0f, 1.0f);
        return Color{sand.r + shade + ripple, sand.g + shade + ripple, sand.b + shade * 0.5f, 1.0f};
    });
    build_layout(e, map.transform(), field, layout, spec);

    // Cacti and boulders.
    Scenery scenery;
    GameObject& solids = e.create_object("Solids", &map.transform());
    auto trunk = make_cylinder(0.35f, 1.0f, 8);
    auto boulder = make_sphere(1.0f, 10, 6);
    ContentRandom rng(kSeed);
    // Rejected spots count as tries too, so the loop ends after 5000 even if the map has no room
    // for 420 pieces.
    for (int placed = 0, tries = 0; placed < 420 && tries < 5000; ++tries) {
        const float x = rng.range(-600.0f, 600.0f), z = rng.range(-600.0f, 600.0f);
        if (field.road_distance(x, z) < 14.0f) continue;
        const float h = field.height(x, z);
        MeshBatch& b = scenery.at(x, z);
        if (rng.next() < 0.6f) {
            const float tall = rng.range(2.5f, 5.0f);
            const Color green{0.22f, 0.45f + 0.08f * rng.next(), 0.22f, 1.0f};
            // The trunk mesh is 1 m tall, so the y scale is the height, and raising it by half of
            // that stands it on the ground.
            b.add(*trunk, trs({x, h + tall * 0.5f, z}, quat_identity(), {1.0f, tall, 1.0f}), green);
            for (float side : {-1.0f, 1.0f}) {
                if (rng.next() < 0.3f) continue;
                const float at = tall * rng.range(0.4f, 0.7f);
                b.add(*trunk,
                      trs({x + side * 0.7f, h + at, z}, quat_identity(), {0.7f, 0.1f, 0.7f}),
                      green);
                // Centred 0.7 m above the stub and 1.4 m long, so the upright part of the arm
                // starts at the stub's height.
                b.add(*trunk,
                      trs({x + side * 0.8f, h + at + 0.7f, z}, quat_identity(), {0.7f, 1.4f, 0.7f}),
                      green);
            }
            // Covers the trunk alone, 0.7 m being its diameter; the arms do not collide.
            Scenery::collider(e, solids.transform(), {x, h + tall * 0.5f, z}, {0.7f, tall, 0.7f});
        } else {
            const float r = rng.range(0.8f, 2.6f);
            const float yaw = rng.range(0.0f, 180.0f);
            // Sunk into the ground so that no gap shows on a slope: with r = 2 the centre is 0.7 m
            // up and the half height 1.6 m, which buries 0.9 m.
            b.add(*boulder,
                  trs({x, h + r * 0.35f, z}, angle_axis(yaw, kUp), {r * 1.3f, r * 0.8f, r}),
                  {0.55f, 0.36f, 0.24f, 1.0f});
            // Slightly smaller than the drawn boulder on each axis, because a box's corners would
            // stand out of the rounded shape. It needs the same yaw, as the boulder is longer one
            // way.
            Scenery::collider(e, solids.transform(), {x, h + r * 0.35f, z},
                              {r * 2.2f, r * 1.4f, r * 1.7f}, yaw);
        }
        ++placed;
    }
    scenery.build(e, map.transform());
    // A long jump across the dunes, beside the canyon link.
    build_ramp(e, map.transform(), {60.0f, field.height(60.0f, -300.0f), -300.0f}, 180.0f,
               {8.0f, 2.6f, 12.0f}, spec.ramp);

    build_roam_scene(e, {.look = desert_look(),
                         .sun = {.pitch = 52.0f, .yaw = -30.0f, .intensity = 1.2f},
                         .far_clip = 850.0f,
                         .spawn = layout.spawn,
                         .spawn_yaw = layout.spawn_yaw});
}

} // namespace siren

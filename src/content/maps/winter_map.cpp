/*
 * Shapes a snowy terrain from two layers of noise, has roads laid into it, and dresses the result
 * with ground colours, pines and ice before handing over to the shared roam scene. The heightfield
 * is the state that the steps share: the roads go in before the ground is coloured and the trees
 * are placed, since both ask how far a road is. The layout that comes back from the road step
 * supplies the ice positions and the spawn.
 */
#include "content/maps/map_layout.h"
#include "content/maps/open_map.h"
#include "content/maps/roam_scene.h"
#include "content/maps/scenery.h"
#include "content/scene_kit.h"
#include "platform/render/mesh_builders.h"
#include "race/surface_grip.h"

#include <cmath>

namespace siren {

using namespace roam;

namespace {

constexpr std::uint32_t kSeed = 2026;

RenderSettings winter_look() {
    RenderSettings s;
    s.ambient_sky = {0.70f, 0.76f, 0.86f, 1.0f};
    s.ambient_ground = {0.55f, 0.58f, 0.64f, 1.0f};
    s.ambient_intensity = 0.6f;
    s.fog_color = {0.80f, 0.85f, 0.92f, 1.0f};
    s.fog_start = 120.0f;
    // Fog is complete at 700, short of the far clip of 800 set below, so distant ground fades out
    // before it is cut off.
    s.fog_end = 700.0f;
    s.sky_top = {0.38f, 0.55f, 0.80f, 1.0f};
    s.sky_horizon = {0.82f, 0.87f, 0.93f, 1.0f};
    s.sky_ground = {0.70f, 0.72f, 0.76f, 1.0f};
    s.shadow_distance = 70.0f;
    return s;
}

} // namespace

void build_winter_scene(Engine& e) {
    Heightfield field(kMapSize, 5.0f);
    // The two layers use different seeds, so the small bumps do not repeat the pattern of the
    // large hills.
    field.fill([](float x, float z) {
        return 26.0f * hills(x, z, 300.0f, kSeed) + 4.0f * hills(x, z, 60.0f, kSeed + 7);
    });
    // Fields left out here keep their defaults. One of them, car_park, is read back below to place
    // the ice.
    LayoutSpec spec{.seed = kSeed,
                    .asphalt = {0.30f, 0.31f, 0.34f, 1.0f},
                    .pad = {0.40f, 0.41f, 0.44f, 1.0f},
                    .ramp = {0.20f, 0.45f, 0.85f, 1.0f}};
    const Layout layout = lay_out_roads(field, spec);

    GameObject& map = e.create_object("Map");
    build_ground(e, map.transform(), field, [](Vec3 p, float slope, float road) {
        const float grit = 0.03f * value_noise(p.x * 0.2f, p.z * 0.2f, 5);
        // Slope is tested before road distance, so a steep bank is painted as rock even within 9
        // of a road.
        if (slope > 0.28f)
            return Color{0.50f + grit, 0.52f + grit, 0.56f + grit, 1.0f};              // bare rock
        if (road < 9.0f) return Color{0.80f + grit, 0.80f + grit, 0.82f + grit, 1.0f}; // ploughed
        return Color{0.93f + grit, 0.95f + grit, 0.99f, 1.0f};
    });
    build_layout(e, map.transform(), field, layout, spec);

    // Pines in the snow, away from the roads.
    Scenery scenery;
    GameObject& solids = e.create_object("Trees", &map.transform());
    auto cone = make_cone(1.0f, 1.0f, 9);
    ContentRandom rng(kSeed);
    // The loop ends at 650 trees or 6000 tries, whichever comes first. A rejected spot costs a try
    // but not a tree, so a map full of roads cannot make it run on.
    for (int placed = 0, tries = 0; placed < 650 && tries < 6000; ++tries) {
        const float x = rng.range(-600.0f, 600.0f), z = rng.range(-600.0f, 600.0f);
        if (field.road_distance(x, z) < 16.0f) continue;
        const float h = field.height(x, z);
        const float size = rng.range(0.8f, 1.5f);
        MeshBatch& b = scenery.at(x, z);
        b.add_box({x, h + 1.0f * size, z}, {0.45f * size, 2.0f * size, 0.45f * size},
                  {0.36f, 0.25f, 0.16f, 1.0f});
        const Color needles{0.10f, 0.28f + 0.06f * rng.next(), 0.16f, 1.0f};
        // In units of size above the ground, the lowest tier runs from 1.6 to 4.6 and its snow
        // from 3.7 to 4.6, so the tips meet. Change the two offsets together.
        for (int tier = 0; tier < 3; ++tier) {
            const float t = static_cast<float>(tier);
            b.add(*cone,
                  trs({x, h + (1.6f + 1.7f * t) * size, z}, quat_identity(),
                      Vec3{(2.4f - 0.55f * t) * size, 3.0f * size, (2.4f - 0.55f * t) * size}),
                  needles);
            // Snow on each tier's tip.
            b.add(*cone,
                  trs({x, h + (3.7f + 1.7f * t) * size, z}, quat_identity(),
                      Vec3{(0.9f - 0.2f * t) * size, 0.9f * size, (0.9f - 0.2f * t) * size}),
                  {0.95f, 0.97f, 1.0f, 1.0f});
        }
        // The collider is a column round the trunk, 0.6 sizes wide and 3 tall, so a car can brush
        // through the outer needles.
        Scenery::collider(e, solids.transform(), {x, h + 1.5f * size, z},
                          {0.6f * size, 3.0f * size, 0.6f * size});
        ++placed;
    }
    scenery.build(e, map.transform());

    // Ice: glassy patches on the roads and in the car park, with little grip.
    auto& grip = e.create_object("IcePatches", &map.transform()).add<SurfaceGrip>();
    auto ice = kit::material({0.72f, 0.86f, 0.97f, 1.0f}, 0.95f);
    // Adds the grip patch and the disc that shows it from one centre and radius, so the two cannot
    // drift apart. The y of the Vec2 holds world z.
    auto add_ice = [&](Vec2 c, float radius, float y) {
        grip.patches.push_back({c, radius, 0.3f});
        kit::mesh_object(e, {.parent = &grip.transform(),
                             .name = "Ice",
                             .mesh = make_cylinder(radius, 0.04f, 28),
                             .material = ice,
                             .position = {c.x, y + 0.09f, c.y}});
    };
    add_ice({spec.car_park.x + 18.0f, spec.car_park.y}, 14.0f, layout.car_park_height);
    for (std::size_t r = 0; r < layout.roads.size(); ++r) {
        const auto& pts = layout.roads[r].points;
        // The + 1 keeps the step above zero on a road of one or two points. With 100 points the
        // patches land on 20, 54 and 88; an empty road gets none.
        for (std::size_t i = pts.size() / 5; i < pts.size(); i += pts.size() / 3 + 1)
            add_ice({pts[i].x, pts[i].z}, 7.0f, pts[i].y);
    }

    build_roam_scene(e, {.look = winter_look(),
                         .sun = {.pitch = 34.0f, .yaw = -50.0f, .intensity = 1.05f},
                         .far_clip = 800.0f,
                         .spawn = layout.spawn,
                         .spawn_yaw = layout.spawn_yaw});
}

} // namespace siren

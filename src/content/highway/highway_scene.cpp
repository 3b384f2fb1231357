/*
 * Builds an endless highway level for the given weather: a chain of equally long road pieces
 * reused as the player drives, a bed that carries the collision, traffic, near-miss scoring and,
 * in rain, wet grip, drops and spray. look_of turns the weather into colours, fog and lamp
 * switches, road_piece bakes these into merged meshes, and build_highway_scene creates the objects
 * and wires them together by pointer. Order matters there: the lane settings must be in place
 * before the player's lane is asked for, and scoring, camera and sun are wired from what
 * build_roam_scene leaves behind.
 */
#include "content/highway/highway_scene.h"

#include "content/highway/traffic_car.h"
#include "content/maps/mesh_batch.h"
#include "content/maps/roam_scene.h"
#include "content/maps/terrain.h"
#include "content/scene_kit.h"
#include "platform/physics/box_collider.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/light.h"
#include "platform/render/mesh_builders.h"
#include "platform/render/mesh_renderer.h"
#include "progress/saved_state.h"
#include "race/near_miss_detector.h"
#include "race/rain_shower.h"
#include "race/road_recycler.h"
#include "race/road_spray.h"
#include "race/score_creator.h"
#include "race/score_run_clock.h"
#include "race/surface_grip.h"
#include "race/traffic_controller.h"
#include "vehicle/autopilot.h"

#include <algorithm>
#include <cmath>

namespace siren {

using roam::MeshBatch;

namespace {

// Keep this a multiple of kStep, of the 10 m dash spacing and of the 4 m post spacing. The loops
// in road_piece walk a piece in whole steps, so 100 m gives 5 quads, 10 dashes and 25 posts, and
// each pattern runs on across the joint to the next piece.
constexpr float kPiece = 100.0f; // metres of road per recycled piece
constexpr int kPieces = 12;
constexpr int kLanes = 4;
constexpr float kLane = 3.5f;
constexpr float kShoulder = 2.6f;
// 3.5 * 4 / 2 + 2.6 = 9.6 m from the centre line to the edge of the asphalt. Barriers, verges,
// lamps, trees and the colliders are placed from this value, so they move together when a lane or
// shoulder width changes.
constexpr float kRoadHalf = kLane * kLanes * 0.5f + kShoulder;
constexpr float kVerge = 120.0f; // metres of grass beside the road
constexpr float kStep = 20.0f;   // metres: the longest side of a surface's triangles

// What the weather decides, gathered once per build and read by both the road pieces and the scene
// setup.
struct Look {
    RenderSettings render;
    kit::SunSpec sun;
    Color sun_colour;
    Color asphalt;
    Color verge;
    bool lamps_lit;
    bool light_pools; ///< lit patches of road under the lamps (at night)
    float road_smoothness;
};

// Fills in the clear-day values first; the night and rain branches then override only what
// differs. A value added here therefore needs a default above the branches, or it keeps its zero
// or RenderSettings default in clear weather.
Look look_of(HighwayWeather w) {
    Look l{};
    RenderSettings& s = l.render;
    l.sun = {.pitch = 45.0f, .yaw = -40.0f, .intensity = 1.15f};
    l.sun_colour = {1.0f, 0.96f, 0.88f, 1.0f};
    l.asphalt = {0.23f, 0.23f, 0.25f, 1.0f};
    l.verge = {0.32f, 0.50f, 0.24f, 1.0f};
    l.lamps_lit = false;
    l.light_pools = false;
    l.road_smoothness = 0.2f;
    s.fog_start = 150.0f;
    s.fog_end = 760.0f;
    s.shadow_distance = 70.0f;
    // Asphalt colour and road smoothness are not touched here, so night keeps the dry daytime
    // road.
    if (w == HighwayWeather::Night) {
        s.ambient_sky = {0.16f, 0.20f, 0.34f, 1.0f};
        s.ambient_ground = {0.10f, 0.09f, 0.10f, 1.0f};
        s.ambient_intensity = 0.45f;
        s.fog_color = {0.05f, 0.07f, 0.13f, 1.0f};
        s.fog_start = 60.0f;
        s.fog_end = 420.0f;
        s.sky_top = {0.01f, 0.02f, 0.07f, 1.0f};
        s.sky_horizon = {0.07f, 0.09f, 0.17f, 1.0f};
        s.sky_ground = {0.03f, 0.03f, 0.05f, 1.0f};
        s.sun_disc = false;
        l.sun = {.pitch = 38.0f, .yaw = 60.0f, .intensity = 0.30f};
        l.sun_colour = {0.55f, 0.65f, 1.0f, 1.0f};
        l.verge = {0.14f, 0.22f, 0.12f, 1.0f};
        l.lamps_lit = true;
        l.light_pools = true;
    } else if (w == HighwayWeather::Rainy) {
        s.ambient_sky = {0.50f, 0.54f, 0.60f, 1.0f};
        s.ambient_ground = {0.30f, 0.30f, 0.30f, 1.0f};
        s.ambient_intensity = 0.65f;
        s.fog_color = {0.52f, 0.55f, 0.60f, 1.0f};
        s.fog_start = 40.0f;
        s.fog_end = 360.0f;
        s.sky_top = {0.36f, 0.39f, 0.45f, 1.0f};
        s.sky_horizon = {0.55f, 0.58f, 0.63f, 1.0f};
        s.sky_ground = {0.35f, 0.36f, 0.38f, 1.0f};
        s.sun_disc = false;
        l.sun = {.pitch = 60.0f, .yaw = -20.0f, .intensity = 0.45f};
        l.asphalt = {0.14f, 0.14f, 0.16f, 1.0f};
        l.verge = {0.22f, 0.36f, 0.18f, 1.0f};
        // The lamp heads glow in rain as well, but light_pools stays false, so rain pieces get no
        // lit patches on the road.
        l.lamps_lit = true;
        l.road_smoothness = 0.85f;
    }
    return l;
}

// One piece of road: asphalt, markings, shoulders, barriers, verges, lamps and trees.
GameObject& road_piece(Engine& e, Transform& parent, int index, bool two_way, const Look& look,
                       roam::ContentRandom& rng) {
    GameObject& piece = e.create_object("RoadPiece" + std::to_string(index), &parent);
    // The origin is the middle of the piece: index 0 covers z from -50 to 50, index -2 covers -250
    // to -150.
    piece.transform().set_position({0.0f, 0.0f, kPiece * static_cast<float>(index)});
    // One batch per material, so a piece ends up as at most five meshes however many boxes and
    // quads go into it.
    MeshBatch surface, paint, solid, glow, pools;
    const float z0 = -kPiece * 0.5f, z1 = kPiece * 0.5f;
    // Long surfaces are laid in steps of kStep metres: the fog is worked out at the corners
    // of triangles this short, where longer ones have it worked out at every pixel.
    for (float z = z0; z < z1; z += kStep)
        surface.add_quad({-kRoadHalf, 0.0f, z}, {-kRoadHalf, 0.0f, z + kStep}, {kRoadHalf, 0.0f, z},
                         {kRoadHalf, 0.0f, z + kStep}, look.asphalt);
    const Color white{0.95f, 0.95f, 0.92f, 1.0f}, yellow{0.95f, 0.78f, 0.15f, 1.0f};
    const float left = -kLane * kLanes * 0.5f;
    for (float z = z0 + kStep * 0.5f; z < z1; z += kStep)
        for (float x : {left, -left})
            paint.add_box({x, 0.01f, z}, {0.18f, 0.02f, kStep}, white);
    // Only the lines between lanes, at x = -3.5, 0 and 3.5. On a two-way road the middle one (l =
    // 2) becomes a solid double yellow line at 0.15 m either side of the centre, and the continue
    // keeps the white dashes off it.
    for (int l = 1; l < kLanes; ++l) {
        const float x = left + kLane * static_cast<float>(l);
        if (two_way && l == kLanes / 2) {
            for (float z = z0 + kStep * 0.5f; z < z1; z += kStep)
                for (float dx : {-0.15f, 0.15f})
                    paint.add_box({x + dx, 0.01f, z}, {0.12f, 0.02f, kStep}, yellow);
            continue;
        }
        // Each dash covers z to z + 3, leaving a 7 m gap. The last one ends at 45 and the next
        // piece starts its first at 52, so the rhythm holds over the joint.
        for (float z = z0 + 2.0f; z < z1; z += 10.0f)
            paint.add_box({x, 0.01f, z + 1.5f}, {0.15f, 0.02f, 3.0f}, white);
    }
    // Barriers and verges.
    const Color steel{0.62f, 0.64f, 0.66f, 1.0f};
    for (float side : {-1.0f, 1.0f}) {
        for (float z = z0 + kStep * 0.5f; z < z1; z += kStep)
            solid.add_box({side * (kRoadHalf + 0.3f), 0.55f, z}, {0.3f, 0.35f, kStep}, steel);
        for (float z = z0; z < z1; z += 4.0f)
            solid.add_box({side * (kRoadHalf + 0.45f), 0.3f, z}, {0.12f, 0.6f, 0.12f},
                          {0.4f, 0.4f, 0.42f, 1.0f});
        for (float z = z0; z < z1; z += kStep)
            for (int i = 0; i < static_cast<int>(kVerge / kStep); ++i) {
                const float x = kRoadHalf + kStep * static_cast<float>(i);
                // On the left side xb is the smaller x. Sorting the pair with min and max gives
                // the quads of both sides the same corner order; without it the left verge would
                // be wound the other way and face down.
                const float xa = side * x, xb = side * (x + kStep);
                surface.add_quad({std::min(xa, xb), -0.05f, z},
                                 {std::min(xa, xb), -0.05f, z + kStep},
                                 {std::max(xa, xb), -0.05f, z},
                                 {std::max(xa, xb), -0.05f, z + kStep}, look.verge);
            }
    }
    // Street lamps on both sides, every 50 m, leaning over the road.
    const Color pole{0.45f, 0.46f, 0.50f, 1.0f};
    for (float z : {z0 + 25.0f, z0 + 75.0f})
        for (float side : {-1.0f, 1.0f}) {
            // The pole stands at 10.8 m, outside the barrier, and its arm reaches back in to 8.0
            // m, which puts the lamp head at 8.1 m, over the shoulder.
            const float x = side * (kRoadHalf + 1.2f);
            solid.add_box({x, 5.0f, z}, {0.22f, 10.0f, 0.22f}, pole);
            solid.add_box({x - side * 1.4f, 9.9f, z}, {2.8f, 0.16f, 0.16f}, pole);
            const Color lamp =
                look.lamps_lit ? Color{1.0f, 0.82f, 0.50f, 1.0f} : Color{0.75f, 0.75f, 0.72f, 1.0f};
            (look.lamps_lit ? glow : solid)
                .add_box({x - side * 2.7f, 9.75f, z}, {0.9f, 0.18f, 0.45f}, lamp);
            if (look.light_pools) // the pool of light on the road under the lamp
            {
                // Spans 2.8 to 11.3 m from the centre line, again sorted so that both sides face
                // up. The height of 0.012 lies above the asphalt at 0 and below the top of the
                // markings at 0.02.
                const float xa = std::min(x - side * 8.0f, x + side * 0.5f),
                            xb = std::max(x - side * 8.0f, x + side * 0.5f);
                pools.add_quad({xa, 0.012f, z - 7.0f}, {xa, 0.012f, z + 7.0f},
                               {xb, 0.012f, z - 7.0f}, {xb, 0.012f, z + 7.0f}, Color::white());
            }
        }
    // Trees and bushes on the verges.
    auto crown = make_sphere(1.0f, 8, 5);
    // Each tree takes four random numbers in a fixed order: side, x, z, size. Trees start 8 m
    // beyond the road edge, clear of the barriers and lamp poles.
    for (int i = 0; i < 10; ++i) {
        const float side = rng.next() < 0.5f ? -1.0f : 1.0f;
        const float x = side * (kRoadHalf + rng.range(8.0f, 60.0f)), z = rng.range(z0, z1);
        const float s = rng.range(2.0f, 4.0f);
        solid.add_box({x, s * 0.6f, z}, {0.4f, s * 1.2f, 0.4f}, {0.35f, 0.25f, 0.15f, 1.0f});
        // For s = 2 the trunk is 2.4 m tall and the crown, of radius 2 centred at 3 m, covers 1 to
        // 5 m, so it hides the trunk's top.
        solid.add(*crown, trs({x, s * 1.5f, z}, quat_identity(), Vec3{s}),
                  {look.verge.r * 0.7f, look.verge.g * 0.85f, look.verge.b * 0.7f, 1.0f});
    }
    Transform* t = &piece.transform();
    // The material is white because the batch already carries the colours. Asphalt and verge share
    // this mesh, so road_smoothness applies to both.
    kit::mesh_object(e, {.parent = t,
                         .name = "Surface",
                         .mesh = surface.build(),
                         .material = kit::material(Color::white(), look.road_smoothness)});
    if (auto* r = kit::mesh_object(e, {.parent = t,
                                       .name = "Markings",
                                       .mesh = paint.build(),
                                       .material = kit::material(Color::white(), 0.3f)})
                      .get<MeshRenderer>())
        r->set_cast_shadows(false);
    kit::mesh_object(e, {.parent = t,
                         .name = "Roadside",
                         .mesh = solid.build(),
                         .material = kit::material(Color::white(), 0.3f)});
    // Unlit lamp heads went into the solid batch, which leaves this one empty by day; no object is
    // made for an empty batch.
    if (!glow.empty())
        kit::mesh_object(e, {.parent = t,
                             .name = "Lights",
                             .mesh = glow.build(),
                             .material = kit::glow({1.0f, 0.85f, 0.55f, 1.0f})});
    if (!pools.empty())
        if (auto* r = kit::mesh_object(e, {.parent = t,
                                           .name = "LightPools",
                                           .mesh = pools.build(),
                                           .material = kit::glow({0.16f, 0.14f, 0.10f, 1.0f})})
                          .get<MeshRenderer>())
            r->set_cast_shadows(false);
    return piece;
}

} // namespace

void build_highway_scene(Engine& e, HighwayWeather weather, const HighwayOptions& options) {
    const Look look = look_of(weather);
    // Read once, while building: 1 means two-way traffic and any other value one-way. The
    // markings, the traffic and the player's lane all use this one flag, so they cannot disagree.
    const bool two_way = e.service<PrefStore>().get_int(saved_state::kSelectedModeIndex) == 1;
    // Each weather has its own fixed seed, and one generator runs through all the pieces. Adding
    // or reordering draws in road_piece therefore also moves the trees of every later piece.
    roam::ContentRandom rng(weather == HighwayWeather::Night   ? 21
                            : weather == HighwayWeather::Rainy ? 31
                                                               : 11);

    // The road bed: one long static body under the recycled pieces, moved along with the car,
    // with the barriers' colliders.
    GameObject& bed = e.create_object("RoadBed");
    auto& ground = bed.add<BoxCollider>();
    // Two metres thick and centred at -1, so its top is at y = 0, level with the asphalt. The
    // extra 2 m of width carries the ground out to 10.6 m, under the barrier colliders.
    ground.set_size({kRoadHalf * 2.0f + 2.0f, 2.0f, 1800.0f});
    ground.set_center({0.0f, -1.0f, 0.0f});
    for (float side : {-1.0f, 1.0f}) {
        GameObject& barrier = e.create_object("Barrier", &bed.transform());
        // The collider's inner face is at 10.0 - 0.25 = 9.75 m, the same as that of the visible
        // rail (9.9 - 0.15), so cars touch what they see.
        barrier.transform().set_local_position({side * (kRoadHalf + 0.4f), 0.6f, 0.0f});
        barrier.add<BoxCollider>().set_size({0.5f, 1.2f, 1800.0f});
    }
    // Lies below the verges at -0.05 so the two do not flicker, and shows beyond 129.6 m, where
    // the verges end. As a child of the bed it travels with it.
    kit::mesh_object(e, {.parent = &bed.transform(),
                         .name = "FarGround",
                         .mesh = make_plane({3000.0f, 3000.0f}),
                         .material = kit::material(look.verge, 0.05f),
                         .position = {0.0f, -0.2f, 0.0f}});

    GameObject& road = e.create_object("Road");
    auto& recycler = road.add<RoadRecycler>();
    recycler.piece_length = kPiece;
    recycler.pieces_behind = 2;
    recycler.follower = &bed;
    // Added from rear to front with two pieces behind the start, matching pieces_behind. The
    // twelve pieces reach from -250 to 950 m, past the 800 m far clip.
    for (int i = 0; i < kPieces; ++i)
        recycler.pieces.push_back(&road_piece(e, road.transform(), i - 2, two_way, look, rng));

    // The traffic.
    GameObject& traffic_root = e.create_object("Traffic");
    auto& traffic = traffic_root.add<TrafficController>();
    traffic.twoWay = two_way;
    // The same constants that placed the lane lines, so the traffic's lanes match the paint.
    traffic.settings.lanes = kLanes;
    traffic.settings.lane_width = kLane;
    auto& detail = traffic_root.add<TrafficDetail>();
    for (int i = 0; i < options.traffic_cars; ++i)
        traffic.pool.push_back(&build_traffic_car(e, traffic_root.transform(), i, &detail));

    // With four lanes both choices give lane 2; they part only for other counts, such as lanes 4
    // and 3 of six. lane_x is asked after the lane settings above are in.
    const float player_x = traffic.lane_x(two_way ? kLanes - 2 : kLanes / 2);
    const roam::RoamScene scene =
        roam::build_roam_scene(e, {.look = look.render,
                                   .sun = look.sun,
                                   .far_clip = 800.0f,
                                   .spawn = {player_x, 0.8f, 0.0f},
                                   .spawn_yaw = 0.0f,
                                   .drift = false,
                                   .screen = {.score_name = "NEAR MISS SCORE"}});
    // Set here and not beside the other traffic setup, since the camera is looked up by name after
    // the scene has been built.
    detail.camera = e.find("MainCamera");
    if (GameObject* sun = e.find("Sun"))
        if (Light* light = sun->get<Light>()) light->color = look.sun_colour;
    auto& near_miss = e.create_object("NearMissDetector").add<NearMissDetector>();
    near_miss.score = scene.screen.score;
    near_miss.traffic = &traffic;
    near_miss.settings.max_side_gap = 2.0f;
    // Links the run clock to the detector, which itself writes to the score of the same screen.
    scene.screen.clock->scoringSource = &near_miss;

    if (weather == HighwayWeather::Rainy) {
        auto& wet = e.create_object("WetRoad").add<SurfaceGrip>();
        wet.base = 0.72f;
        GameObject& rain = e.create_object("Rain");
        auto& shower = rain.add<RainShower>();
        shower.follow = e.find("MainCamera");
        // All 450 drops share this one mesh and material; only their transforms differ. The shower
        // keeps plain pointers to objects parented under Rain.
        auto streak = make_box({0.025f, 0.7f, 0.025f});
        auto water = kit::glow({0.55f, 0.60f, 0.68f, 1.0f});
        for (int i = 0; i < 450; ++i) {
            GameObject& d = kit::mesh_object(e, {.parent = &rain.transform(),
                                                 .name = "Drop",
                                                 .mesh = streak,
                                                 .material = water,
                                                 .euler = {8.0f, 0.0f, 6.0f}});
            if (auto* r = d.get<MeshRenderer>()) r->set_cast_shadows(false);
            shower.drops.push_back(&d);
        }
        // Spray thrown up by the wheels on the wet road.
        auto& spray = rain.add<RoadSpray>();
        spray.follow = shower.follow;
        auto droplet = make_sphere(0.06f, 6, 4);
        auto mist = kit::glow({0.46f, 0.49f, 0.54f, 1.0f});
        for (int i = 0; i < 240; ++i) {
            GameObject& d = kit::mesh_object(
                e,
                {.parent = &rain.transform(), .name = "Spray", .mesh = droplet, .material = mist});
            if (auto* r = d.get<MeshRenderer>()) r->set_cast_shadows(false);
            spray.drops.push_back(&d);
        }
        // Must follow the loop that fills the pool, or the spray would get an empty list of cars.
        spray.cars = traffic.pool;
    }
    if (options.autopilot) {
        auto& pilot = e.create_object("Autopilot").add<Autopilot>();
        // A straight line along the player's starting lane: 61 points 150 m apart, from z = -10 to
        // 8990.
        for (int i = 0; i <= 60; ++i)
            pilot.line.push_back(
                {{player_x, 0.0f, -10.0f + 150.0f * static_cast<float>(i)}, 125.0f});
    }
}

} // namespace siren

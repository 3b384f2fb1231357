/*
 * Lays out a flat grid city and hands it to the shared scene builder. Roads are laid into the
 * height field first, which lowers the ground beneath them and records how far away they are. The
 * blocks between are then filled from one random stream, putting boxes into scenery batches,
 * placing colliders and marking the ground cells they cover. The ground is built after that, since
 * it reads both the finished field and the finished marks. An extra random draw in one block
 * changes the blocks after it.
 */
#include "content/maps/map_layout.h"
#include "content/maps/open_map.h"
#include "content/maps/roam_scene.h"
#include "content/maps/scenery.h"
#include "content/scene_kit.h"
#include "platform/render/mesh_builders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace siren {

using namespace roam;

namespace {

constexpr std::uint32_t kSeed = 311;
constexpr float kBlock = 120.0f; // metres from street to street
constexpr float kStreet = 14.0f; // street width
constexpr int kStreets = 11;     // per direction: x, z = -600, -480, ... 600
constexpr float kRoundabout = 30.0f;

RenderSettings city_look() {
    RenderSettings s;
    s.ambient_sky = {0.62f, 0.68f, 0.78f, 1.0f};
    s.ambient_ground = {0.40f, 0.38f, 0.36f, 1.0f};
    s.ambient_intensity = 0.6f;
    s.fog_color = {0.74f, 0.78f, 0.84f, 1.0f};
    s.fog_start = 140.0f;
    s.fog_end = 700.0f;
    s.sky_top = {0.26f, 0.46f, 0.80f, 1.0f};
    s.sky_horizon = {0.78f, 0.82f, 0.88f, 1.0f};
    s.sky_ground = {0.45f, 0.45f, 0.46f, 1.0f};
    s.shadow_distance = 80.0f;
    return s;
}

float street(int k) {
    // Street 0 lies at -600 and street 5, the middle one, at 0. Block k lies between streets k and
    // k + 1.
    return -600.0f + kBlock * static_cast<float>(k);
}

enum class BlockUse { Buildings, Plaza, CarPark, Park };

// The fixed blocks return before the draw, so they take nothing from the stream; adding or
// removing one shifts the random choices that follow.
BlockUse block_use(int bx, int bz, ContentRandom& rng) {
    if ((bx == 4 || bx == 5) && (bz == 4 || bz == 5)) return BlockUse::Plaza; // round the centre
    // The spawn point in build_city_scene is worked out from this same pair, 7 and 2, so the two
    // must change together.
    if (bx == 7 && bz == 2) return BlockUse::CarPark;
    if (bx == 2 && bz == 7) return BlockUse::Park;
    const float r = rng.next();
    return r < 0.08f ? BlockUse::Park : r < 0.14f ? BlockUse::Plaza : BlockUse::Buildings;
}

/// What covers the ground (the buildings, the squares' and the car park's paving): its cells
/// wholly under one are not drawn.
struct Footprints {
    // Held by reference, so the field must outlive this object. It has to stay declared before the
    // flags, whose size comes from cells() and so reads it during construction.
    const Heightfield& field;
    std::vector<std::uint8_t> covered; ///< a cell each, row by row

    explicit Footprints(const Heightfield& f)
        : field(f), covered(static_cast<std::size_t>(cells() * cells()), 0) {}
    int cells() const { return field.vertices_per_side() - 1; }
    /// Marks the cells wholly inside the rectangle `centre` +- `half`.
    void add(Vec2 centre, Vec2 half) {
        const float origin = field.coord(0), cell = field.cell();
        // Low edges round up and high edges round down, so a partly covered cell stays drawn. With
        // 5 m cells from -640, a plaza from -109 to -11 gives 106.2 and 125.8, hence cells 107 to
        // 124, which span -105 to -15.
        const int i0 = static_cast<int>(std::ceil((centre.x - half.x - origin) / cell)),
                  i1 = static_cast<int>(std::floor((centre.x + half.x - origin) / cell)),
                  j0 = static_cast<int>(std::ceil((centre.y - half.y - origin) / cell)),
                  j1 = static_cast<int>(std::floor((centre.y + half.y - origin) / cell));
        for (int j = std::max(j0, 0); j < std::min(j1, cells()); ++j)
            for (int i = std::max(i0, 0); i < std::min(i1, cells()); ++i)
                covered[static_cast<std::size_t>(j * cells() + i)] = 1;
    }
    // Cells outside the field count as visible, so callers may pass indices without checking them.
    bool hidden(int i, int j) const {
        return i >= 0 && j >= 0 && i < cells() && j < cells() &&
               covered[static_cast<std::size_t>(j * cells() + i)] != 0;
    }
};

// The walls, windows and roof edge go into the batch of the patch that holds the centre, even
// where the box reaches into the next patch. Two draws are taken from the stream for the glass
// tint.
void building(Engine& e, Transform& solids, Scenery& scenery, Footprints& footprints, Vec3 centre,
              Vec3 size, Color wall, ContentRandom& rng) {
    MeshBatch& b = scenery.at(centre.x, centre.z);
    b.add_box({centre.x, size.y * 0.5f, centre.z}, size, wall);
    // Bands of windows, and a roof edge.
    const Color glass{0.16f + 0.1f * rng.next(), 0.22f, 0.30f + 0.1f * rng.next(), 1.0f};
    // Each band is a slab right through the building, 6 cm proud of the walls so that it does not
    // flicker against them. A 10 m building gets bands at 4 and 7.6 m; the next, at 11.2, is past
    // the 8 m limit.
    for (float y = 4.0f; y < size.y - 2.0f; y += 3.6f)
        b.add_box({centre.x, y, centre.z}, {size.x + 0.12f, 1.5f, size.z + 0.12f}, glass);
    b.add_box({centre.x, size.y + 0.4f, centre.z}, {size.x + 0.6f, 0.8f, size.z + 0.6f},
              {wall.r * 0.7f, wall.g * 0.7f, wall.b * 0.7f, 1.0f});
    Scenery::collider(e, solids, {centre.x, size.y * 0.5f, centre.z}, size);
    footprints.add({centre.x, centre.z}, {size.x * 0.5f, size.z * 0.5f});
}

} // namespace

// The field is not filled with hills, so it starts flat at height 0, which is why buildings, trees
// and ramps can use fixed heights.
void build_city_scene(Engine& e) {
    Heightfield field(kMapSize, 5.0f);
    // The streets: a grid, the two middle ones meeting at a roundabout.
    std::vector<RoadSamples> roads;
    for (int k = 0; k < kStreets; ++k) {
        const float s = street(k);
        if (k == kStreets / 2) {
            // Each middle street is cut into two arms that stop 34 m from the centre. The ring's
            // asphalt spans 24 to 36 m, so arm and ring overlap by 2 m and leave no gap.
            for (float sign : {-1.0f, 1.0f}) {
                roads.push_back(field.lay_road(
                    {.points = {{s, sign * 620.0f}, {s, sign * (kRoundabout + 4.0f)}},
                     .width = kStreet}));
                roads.push_back(field.lay_road(
                    {.points = {{sign * 620.0f, s}, {sign * (kRoundabout + 4.0f), s}},
                     .width = kStreet}));
            }
            continue;
        }
        roads.push_back(field.lay_road({.points = {{s, -620.0f}, {s, 620.0f}}, .width = kStreet}));
        roads.push_back(field.lay_road({.points = {{-620.0f, s}, {620.0f, s}}, .width = kStreet}));
    }
    RoadPath ring{.closed = true, .width = 12.0f, .centre_line = false};
    for (int k = 0; k < 24; ++k) {
        const float a = 2.0f * kPi * static_cast<float>(k) / 24.0f;
        ring.points.push_back({std::cos(a) * kRoundabout, std::sin(a) * kRoundabout});
    }
    roads.push_back(field.lay_road(ring));

    GameObject& map = e.create_object("Map");
    // The ground goes under the map first; its cells under the buildings are left out of its
    // drawing once the blocks are laid out.
    GameObject& ground = e.create_object("Terrain", &map.transform());
    GameObject& road_root = e.create_object("Roads", &map.transform());
    for (const RoadSamples& r : roads)
        build_road(e, road_root.transform(), r, {0.20f, 0.20f, 0.22f, 1.0f});
    kit::mesh_object(e, {.parent = &road_root.transform(),
                         .name = "Fountain",
                         .mesh = make_cylinder(kRoundabout - 6.0f, 0.8f, 40),
                         .material = kit::material({0.70f, 0.70f, 0.68f, 1.0f}),
                         .position = {0.0f, 0.3f, 0.0f}});
    // This cylinder is 2 m narrower and 6 cm higher than the fountain, so it shows above it and
    // leaves a 2 m rim.
    kit::mesh_object(e, {.parent = &road_root.transform(),
                         .name = "Water",
                         .mesh = make_cylinder(kRoundabout - 8.0f, 0.8f, 40),
                         .material = kit::material({0.25f, 0.50f, 0.80f, 1.0f}, 0.9f),
                         .position = {0.0f, 0.36f, 0.0f}});

    // The blocks.
    Scenery scenery(80.0f);
    Footprints footprints(field);
    GameObject& solids = e.create_object("Buildings", &map.transform());
    GameObject& places = e.create_object("Places", &map.transform());
    ContentRandom rng(kSeed);
    const Color walls[] = {{0.78f, 0.74f, 0.66f, 1}, {0.62f, 0.64f, 0.70f, 1},
                           {0.70f, 0.52f, 0.42f, 1}, {0.86f, 0.84f, 0.80f, 1},
                           {0.50f, 0.56f, 0.62f, 1}, {0.74f, 0.66f, 0.50f, 1}};
    // 120 - 14 - 16 = 90 m, which leaves 8 m on each side; the pads below are 98 m wide and stop 4
    // m from the street.
    const float inner = kBlock - kStreet - 16.0f; // building land inside the pavements
    for (int bz = 0; bz < kStreets - 1; ++bz)
        for (int bx = 0; bx < kStreets - 1; ++bx) {
            const Vec2 c{street(bx) + kBlock * 0.5f, street(bz) + kBlock * 0.5f};
            switch (block_use(bx, bz, rng)) {
            case BlockUse::Plaza: {
                build_pad(e, places.transform(), c, {inner + 8.0f, inner + 8.0f}, 0.0f,
                          {0.72f, 0.66f, 0.56f, 1.0f}, false);
                footprints.add(c, Vec2{(inner + 8.0f) * 0.5f});
                // A kicker in the middle of the square, and benches around it.
                build_ramp(e, places.transform(), {c.x, 0.06f, c.y - 10.0f},
                           rng.next() < 0.5f ? 0.0f : 90.0f, {6.0f, 1.5f, 8.0f},
                           {0.85f, 0.35f, 0.15f, 1.0f});
                for (int i = 0; i < 4; ++i) {
                    const float a = kPi * 0.5f * static_cast<float>(i) + 0.4f;
                    const Vec3 at{c.x + std::cos(a) * 32.0f, 0.4f, c.y + std::sin(a) * 32.0f};
                    scenery.at(at.x, at.z)
                        .add_box(at, {3.0f, 0.5f, 0.8f}, {0.45f, 0.30f, 0.18f, 1.0f},
                                 a * kRadToDeg);
                    Scenery::collider(e, solids.transform(), at, {3.0f, 0.8f, 0.8f}, a * kRadToDeg);
                }
                break;
            }
            case BlockUse::CarPark:
                build_pad(e, places.transform(), c, {inner + 8.0f, inner + 8.0f}, 0.0f,
                          {0.30f, 0.30f, 0.32f, 1.0f}, true);
                footprints.add(c, Vec2{(inner + 8.0f) * 0.5f});
                break;
            // A park adds no footprint, because its grass is the ground mesh itself. One trunk
            // mesh and one crown mesh serve all its trees.
            case BlockUse::Park: {
                auto trunk = make_cylinder(0.3f, 1.0f, 6);
                auto crown = make_sphere(1.0f, 10, 6);
                for (int i = 0; i < 14; ++i) {
                    const Vec3 at{c.x + rng.range(-inner * 0.5f, inner * 0.5f), 0.0f,
                                  c.y + rng.range(-inner * 0.5f, inner * 0.5f)};
                    MeshBatch& b = scenery.at(at.x, at.z);
                    b.add(*trunk,
                          trs(at + Vec3{0.0f, 1.5f, 0.0f}, quat_identity(), {1.0f, 3.0f, 1.0f}),
                          {0.38f, 0.26f, 0.16f, 1.0f});
                    // A 2.6 m crown centred at 4.2 m reaches down to 1.6 m and so hides the top of
                    // the 3 m trunk. Only the trunk gets a collider.
                    b.add(*crown, trs(at + Vec3{0.0f, 4.2f, 0.0f}, quat_identity(), Vec3{2.6f}),
                          {0.20f, 0.45f + 0.1f * rng.next(), 0.18f, 1.0f});
                    Scenery::collider(e, solids.transform(), at + Vec3{0.0f, 1.5f, 0.0f},
                                      {0.6f, 3.0f, 0.6f});
                }
                break;
            }
            case BlockUse::Buildings: {
                const int split = rng.next() < 0.5f ? 2 : 3;
                const float cell = inner / static_cast<float>(split);
                // Taller towers toward the middle of the city.
                const float centrality = 1.0f - glm::length(c) / 850.0f;
                for (int j = 0; j < split; ++j)
                    for (int i = 0; i < split; ++i) {
                        const Vec3 at{c.x - inner * 0.5f + cell * (static_cast<float>(i) + 0.5f),
                                      0.0f,
                                      c.y - inner * 0.5f + cell * (static_cast<float>(j) + 0.5f)};
                        // The first term gives 10 to 22 m; the second grows with the square of
                        // centrality. At (-180, -60) centrality is about 0.78, adding up to 33 m;
                        // in the corner block at (-540, -540) it is about 0.10, adding about 0.6 m
                        // at most.
                        const float tall =
                            rng.range(10.0f, 22.0f) + 55.0f * centrality * centrality * rng.next();
                        // next() stays below 1, so the index runs from 0 to 5 and fits the six
                        // wall colours.
                        building(e, solids.transform(), scenery, footprints, at,
                                 {cell - 4.0f, tall, cell - 4.0f},
                                 walls[static_cast<int>(rng.next() * 5.99f)], rng);
                    }
                break;
            }
            }
        }
    scenery.build(e, map.transform());
    build_ground(
        e, ground.transform(), field,
        [](Vec3 p, float, float road) {
            // Pavements beside the streets, grass elsewhere (parks, verges).
            const float tile = 0.03f * value_noise(p.x * 0.5f, p.z * 0.5f, 2);
            // Distances are recorded less than 23 m from a 14 m street, so this takes in the
            // recorded vertices and leaves the rest, which hold a huge value, to grass. Streets
            // and vertices lie on multiples of 5 m, so beside a street the last paved vertex is 20
            // m out.
            if (road < 24.0f) return Color{0.62f + tile, 0.61f + tile, 0.58f + tile, 1.0f};
            return Color{0.30f, 0.50f + tile, 0.26f, 1.0f};
        },
        16, [&footprints](int i, int j) { return footprints.hidden(i, j); });
    // A jump ramp on a long street.
    build_ramp(e, map.transform(), {street(2), 0.06f, -150.0f}, 0.0f, {8.0f, 1.8f, 10.0f},
               {0.90f, 0.55f, 0.10f, 1.0f});

    const Vec2 car_park{street(7) + kBlock * 0.5f, street(2) + kBlock * 0.5f};
    build_roam_scene(e, {.look = city_look(),
                         .sun = {.pitch = 50.0f, .yaw = -35.0f, .intensity = 1.15f},
                         .far_clip = 800.0f,
                         .spawn = {car_park.x, 1.2f, car_park.y},
                         .spawn_yaw = 270.0f});
}

} // namespace siren

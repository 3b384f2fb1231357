/*
 * Plans and builds the road network that the country maps share. lay_out_roads changes the height
 * field and returns a Layout; build_layout later turns that Layout into objects, reading the
 * finished heights. A map therefore fills its hills first, calls the two in that order with the
 * same spec, and builds its ground after the roads are laid. The order of Layout::roads carries
 * meaning: ring, four cross roads, roundabout, access road, then the extra roads in the order
 * given.
 */
#include "content/maps/map_layout.h"

#include "content/scene_kit.h"
#include "platform/physics/collision_mesh.h"
#include "platform/physics/mesh_collider.h"
#include "platform/render/mesh_builders.h"

#include <cmath>

namespace siren::roam {

namespace {

// Shared by the roundabout, the inner ends of the cross roads and the island, which have to fit
// together.
constexpr float kRoundaboutRadius = 30.0f;

// Reads the noise along a circle, so the wobble closes on itself: angles 0 and 2 pi give the same
// radius. Roads that join the ring take their end points from here as well, and so follow its
// wobble.
Vec2 ring_point(const LayoutSpec& spec, float angle) {
    const float r =
        spec.ring_radius + spec.ring_wobble * value_noise(std::cos(angle) * 1.7f + 5.0f,
                                                          std::sin(angle) * 1.7f + 5.0f, spec.seed);
    return {std::cos(angle) * r, std::sin(angle) * r};
}

} // namespace

// Unlike the cylinders placed by their middle, the cone has its base at y = 0, so it is placed by
// its foot. Vertex 0 is the tip, 1 the centre of the base, and the rim starts at 2. At least three
// segments are needed to enclose a volume.
std::shared_ptr<Mesh> make_cone(float radius, float height, int segments) {
    std::vector<Vec3> positions;
    std::vector<std::uint32_t> indices;
    positions.push_back({0.0f, height, 0.0f});
    positions.push_back({0.0f, 0.0f, 0.0f});
    for (int i = 0; i < segments; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        positions.push_back({std::cos(a) * radius, 0.0f, std::sin(a) * radius});
    }
    for (int i = 0; i < segments; ++i) {
        // The modulo closes the rim: with 8 segments the last one joins vertex 9 back to vertex 2.
        const auto a = static_cast<std::uint32_t>(2 + i),
                   b = static_cast<std::uint32_t>(2 + (i + 1) % segments);
        // Sides face out, the base faces down (clockwise seen from its front).
        indices.insert(indices.end(), {0u, a, b, 1u, b, a});
    }
    return make_mesh(positions, indices);
}

Layout lay_out_roads(Heightfield& field, const LayoutSpec& spec,
                     const std::vector<RoadPath>& extra_roads) {
    Layout layout;
    // The car park first: roads that reach it meet its level.
    layout.car_park_height = field.height(spec.car_park.x, spec.car_park.y);
    // The height was read from the untouched hills just above; levelling to it keeps the car park
    // near the natural ground.
    field.level_rect(spec.car_park, spec.car_park_size, layout.car_park_height);

    RoadPath ring{.closed = true, .width = spec.road_width};
    for (int k = 0; k < 16; ++k)
        ring.points.push_back(ring_point(spec, 2.0f * kPi * static_cast<float>(k) / 16.0f));
    layout.roads.push_back(field.lay_road(ring));

    for (int k = 0; k < 4; ++k) {
        // A quarter turn apart, offset by 0.2 radians so that the roads do not run along the axes.
        const float angle = kPi * 0.5f * static_cast<float>(k) + 0.2f;
        const Vec2 outer = ring_point(spec, angle);
        const Vec2 dir = glm::normalize(outer);
        const Vec2 side{-dir.y, dir.x};
        // Ends 34 m out, within the roundabout road's band of 25 to 35 m, so that the two surfaces
        // overlap.
        const Vec2 inner = dir * (kRoundaboutRadius + 4.0f);
        RoadPath cross{.width = spec.road_width};
        const float bend = (k % 2 ? 1.0f : -1.0f) * 45.0f;
        // Swings to one side and then 0.6 as far to the other, making an S. With the outer end at
        // 440 m and k = 0, the points lie 45 m to one side at 308 m and 27 m to the other at 176
        // m. The last two lie straight on dir, so the road enters the roundabout head-on.
        cross.points = {outer, outer * 0.7f + side * bend, outer * 0.4f - side * bend * 0.6f,
                        inner + dir * 20.0f, inner};
        layout.roads.push_back(field.lay_road(cross, 60.0f));
    }
    RoadPath roundabout{.closed = true, .width = 10.0f, .centre_line = false};
    for (int k = 0; k < 20; ++k) {
        const float a = 2.0f * kPi * static_cast<float>(k) / 20.0f;
        roundabout.points.push_back(
            {std::cos(a) * kRoundaboutRadius, std::sin(a) * kRoundaboutRadius});
    }
    layout.roads.push_back(field.lay_road(roundabout, 80.0f));

    // The car park's access road, out to the ring.
    const Vec2 park_dir = glm::normalize(spec.car_park);
    // Starts 2 m short of half the pad's shorter side, 23 m out for a depth of 50 m, so the road
    // begins on the pad whichever way it leaves. This relies on y being the shorter side.
    const Vec2 gate = spec.car_park + park_dir * (spec.car_park_size.y * 0.5f - 2.0f);
    const float park_angle = std::atan2(spec.car_park.y, spec.car_park.x);
    RoadPath access{.width = spec.road_width};
    access.points = {gate, gate + park_dir * 30.0f, ring_point(spec, park_angle)};
    layout.roads.push_back(field.lay_road(access, 20.0f));
    for (const RoadPath& r : extra_roads)
        layout.roads.push_back(field.lay_road(r));

    layout.spawn = {spec.car_park.x, layout.car_park_height + 1.2f, spec.car_park.y};
    // The angle runs from +x toward +z, but a yaw of 0 faces +z, hence 90 minus it. A car park at
    // (200, 190) has an angle of 43.5 degrees and a yaw of 46.5.
    layout.spawn_yaw = 90.0f - park_angle * kRadToDeg; // toward the access road
    // Kickers on the cross roads, and in the fields beside the ring.
    for (std::size_t r = 1; r <= 4; ++r) {
        const auto& pts = layout.roads[r].points;
        // Three tenths of the way in from the ring. Indices 1 to 4 are the cross roads, so nothing
        // may be pushed between the ring and them. The road needs at least two samples for pts[i +
        // 1].
        const std::size_t i = pts.size() * 3 / 10;
        const Vec3 d = pts[i + 1] - pts[i];
        // The middle component is a yaw in degrees, not a height; build_layout unpacks it.
        // Negating d and adding 180 degrees gives the heading of d itself, so the ramps climb
        // toward the roundabout.
        layout.ramp_spots.push_back(
            {pts[i].x, std::atan2(-d.x, -d.z) * kRadToDeg + 180.0f, pts[i].z});
    }
    return layout;
}

// The wedge is placed by its middle, hence the lift of half its height above base. It climbs
// toward its local +z, which yaw turns. The drawn mesh also supplies the collision triangles, so
// what is seen and what is driven on agree.
void build_ramp(Engine& e, Transform& parent, Vec3 base, float yaw, Vec3 size, Color colour) {
    auto mesh = make_wedge(size);
    GameObject& ramp = kit::mesh_object(e, {.parent = &parent,
                                            .name = "Ramp",
                                            .mesh = mesh,
                                            .material = kit::material(colour, 0.3f),
                                            .position = base + Vec3{0.0f, size.y * 0.5f, 0.0f},
                                            .euler = {0.0f, yaw, 0.0f}});
    auto collision = std::make_shared<CollisionMesh>();
    collision->set(mesh->positions(), mesh->indices());
    ramp.add<MeshCollider>().set_shared_mesh(collision);
    // Chevrons on the slope.
    const float angle = std::atan2(size.y, size.z) * kRadToDeg;
    for (int i = 0; i < 3; ++i) {
        const float t = 0.25f + 0.25f * static_cast<float>(i);
        // Placed in the ramp's own space, so the chevrons turn with it. For a ramp 1.6 m high and
        // 9 m long, t = 0.25 gives y = -0.37 and z = -2.25; the 0.03 lifts the strip clear of the
        // slope.
        kit::mesh_object(
            e, {.parent = &ramp.transform(),
                .name = "Chevron",
                .mesh = make_box({size.x * 0.5f, 0.02f, 0.3f}),
                .material = kit::material({1.0f, 0.95f, 0.85f, 1.0f}),
                .position = {0.0f, size.y * (t - 0.5f) + 0.03f, -size.z * 0.5f + size.z * t},
                .euler = {-angle, 0.0f, 0.0f}});
    }
}

void build_layout(Engine& e, Transform& parent, const Heightfield& field, const Layout& layout,
                  const LayoutSpec& spec) {
    GameObject& roads = e.create_object("Roads", &parent);
    for (const RoadSamples& r : layout.roads)
        build_road(e, roads.transform(), r, spec.asphalt);
    build_pad(e, roads.transform(), spec.car_park, spec.car_park_size, layout.car_park_height,
              spec.pad, true);
    // The roundabout's island.
    const float island_h = field.height(0.0f, 0.0f);
    kit::mesh_object(e, {.parent = &roads.transform(),
                         .name = "Island",
                         .mesh = make_cylinder(kRoundaboutRadius - 6.0f, 1.0f, 32),
                         .material = kit::material({0.35f, 0.55f, 0.25f, 1.0f}),
                         .position = {0.0f, island_h + 0.3f, 0.0f}});
    GameObject& ramps = e.create_object("Ramps", &parent);
    for (const Vec3& spot : layout.ramp_spots) {
        // spot.y carries the yaw; the ramp stands on the road there.
        const float yaw = spot.y;
        // The height is read after the roads have been laid, so the ramp follows the road and not
        // the old hill.
        const Vec3 base{spot.x, field.height(spot.x, spot.z) + 0.12f, spot.z};
        build_ramp(e, ramps.transform(), base, yaw, {6.0f, 1.6f, 9.0f}, spec.ramp);
    }
}

} // namespace siren::roam

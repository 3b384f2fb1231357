#pragma once
// The road layout the country maps share, drawn over their own hills: a wobbly ring road, four
// cross roads from the ring to a roundabout in the middle, a car park beside the ring, kicker
// ramps and a long jump. Each map adds its own colours, scenery and special places.

#include "content/maps/terrain.h"
#include "platform/render/mesh.h"
#include "platform/scene/engine.h"

#include <vector>

namespace siren::roam {

struct LayoutSpec {
    std::uint32_t seed = 1;
    float ring_radius = 440.0f;
    float ring_wobble = 50.0f;
    float road_width = 11.0f;
    Color asphalt{0.22f, 0.22f, 0.24f, 1.0f};
    Color pad{0.30f, 0.30f, 0.32f, 1.0f};
    Color ramp{0.85f, 0.55f, 0.15f, 1.0f};
    Vec2 car_park{250.0f, -230.0f};
    Vec2 car_park_size{80.0f, 50.0f};
};

struct Layout {
    std::vector<RoadSamples> roads;
    float car_park_height = 0.0f;
    Vec3 spawn{0.0f}; ///< in the car park, a little above the ground
    float spawn_yaw = 0.0f;
    std::vector<Vec3> ramp_spots; ///< where kicker ramps stand (x, ground, z), for scenery to avoid
};

/// Lays the shared roads and the car park over `field` (which already holds the hills).
Layout lay_out_roads(Heightfield& field, const LayoutSpec& spec,
                     const std::vector<RoadPath>& extra_roads = {});
/// Builds the roads, the car park and the ramps of a layout under `parent`.
void build_layout(Engine& engine, Transform& parent, const Heightfield& field, const Layout& layout,
                  const LayoutSpec& spec);
/// A kicker ramp standing on the ground at (x, z), facing `yaw`.
void build_ramp(Engine& engine, Transform& parent, Vec3 base, float yaw, Vec3 size, Color colour);

/// A cone (trees, dunes' tufts), its base centred on the origin, pointing up.
std::shared_ptr<Mesh> make_cone(float radius, float height, int segments = 10);

} // namespace siren::roam

#pragma once
// The free-roam stunt park of the ramp scene, in the current world's look: a wide open ground
// with kicker ramps, a half-pipe, a banked loop, a jump over a gap between two platforms and
// scattered obstacles that can be pushed around.

#include "content/levels/world_table.h"
#include "platform/scene/engine.h"

namespace siren {

struct StuntPark {
    Vec3 spawn{0.0f, 1.0f, 0.0f};
    float spawn_yaw = 0.0f;
};

/// Builds the park under `parent` in the look of `world`.
StuntPark build_stunt_park(Engine& engine, Transform& parent, const WorldInfo& world);

} // namespace siren

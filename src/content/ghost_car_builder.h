#pragma once
// The ghost car of a level's best run: the shape of the best run's car (body, cabin, light bar
// and wheels) in one translucent, unshaded-by-shadow material, with no collider and no sound,
// drawn in the transparent pass after the opaque scene (race/ghost_car.h drives it).

#include "content/levels/car_table.h"
#include "race/ghost_car.h"

#include <vector>

namespace siren {

/// Builds the ghost as a root object "GhostCar" driving `track` (samples `sample_seconds`
/// apart, `respawns` the samples first after a respawn: see GhostCar). Two draws (its depth, then
/// its colour), no shadow casting or receiving.
GhostCar& build_ghost_car(Engine& engine, const PoliceCarSpec& car, std::vector<GhostPose> track,
                          float sample_seconds, std::vector<std::uint32_t> respawns = {});

} // namespace siren

#pragma once
// The surroundings of a level in its world's look: city blocks beside the track, rocks, buttes
// and cacti on the sand, snow banks, pines and frozen ponds in the snow. Drawn only (no
// colliders): a car that leaves the track meets the ground and its fail volume first.

#include "content/levels/level_data.h"
#include "content/levels/world_table.h"
#include "platform/scene/engine.h"

namespace siren {

/// Builds the scenery of `level` in `world` under `parent`, always the same for a level: it is
/// placed along the driving line, outside the footprint of every piece.
GameObject& build_world_scenery(Engine& engine, const LevelData& level, const WorldInfo& world,
                                Transform& parent);

} // namespace siren

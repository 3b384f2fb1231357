#pragma once
// Builds a level's scene objects from its data: track pieces with their colliders, checkpoint
// gates, fail volumes, the finish volume, end zones, hurdles and obstacle markers, and the solid
// ground under the track with the fail volume lying on it.

#include "content/levels/level_data.h"
#include "content/levels/world_table.h"
#include "platform/scene/engine.h"

#include <string>

namespace siren {

/// Builds `level` as an inactive object under `parent`, its surfaces drawn as in `world`.
/// `controller` is the object carrying the level's EndLevelScript (the finish volume ends the
/// level through it).
GameObject& build_level(Engine& engine, const LevelData& level, Transform& parent,
                        GameObject& controller, const WorldInfo& world);

} // namespace siren

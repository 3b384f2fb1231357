#pragma once
// Builds a level's scene objects from its data: track pieces with their colliders, checkpoint
// gates, fail volumes, the finish volume, end zones, hurdles and obstacle markers.

#include <string>

#include "content/levels/level_data.h"
#include "platform/scene/engine.h"

namespace siren {

/// Builds `level` as an inactive object under `parent`. `controller` is the object carrying
/// the level's EndLevelScript (the finish volume ends the level through it).
GameObject& build_level(Engine& engine, const LevelData& level, Transform& parent,
                        GameObject& controller);

} // namespace siren

#pragma once
// The random obstacles of the levels: the obstacle templates (normal: a cone, a barrel, a crate,
// a barrier; big: a bus, a container, a rock), the scene's obstacle database, and the markers'
// spawn behaviour. Every obstacle is a solid, static prop that stands on its marker; a normal
// one reaches at most 1 m from its marker along the ground, a big one at most 1.8 m along the
// marker's axes (levels keep the driving line 2.5 m clear of every marker).

#include "platform/scene/engine.h"

#include <span>
#include <string_view>
#include <vector>

namespace siren {

class ObstaclesDB;

/// The template paths of the normal and of the big obstacles.
const std::vector<std::string_view>& normal_obstacle_paths();
const std::vector<std::string_view>& big_obstacle_paths();
/// Registers every obstacle template.
void register_obstacle_templates(Engine& engine);
/// Creates the scene's ObstaclesDB holding every registered obstacle template.
ObstaclesDB& build_obstacles_db(Engine& engine);
/// Puts an ObstacleSpawn on every obstacle marker below `levels` ("ObstacleMarker" draws from the
/// normal list, "BigObstacleMarker" from the big one).
void fit_obstacle_markers(Transform& levels);

} // namespace siren

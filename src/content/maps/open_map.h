#pragma once
// The four open maps, each a scene of its own, about 1.3 km across and built from a fixed seed:
// a road network (a ring road of wide bends, cross roads meeting at a roundabout, a car park),
// hills, jumps, and each its own character. Every map runs a drift score run.

#include "platform/scene/engine.h"

namespace siren {

/// "WinterScene": snowy hills, pines, ice patches with little grip.
void build_winter_scene(Engine& engine);
/// "DesertScene": dunes, mesas, a canyon road, cacti.
void build_desert_scene(Engine& engine);
/// "MountainScene": high hills, a serpentine up to a plateau over cliffs, checkpoints, fall
/// volumes that put the car back on the last checkpoint.
void build_mountain_scene(Engine& engine);
/// "CityScene": blocks of buildings, streets and junctions, plazas.
void build_city_scene(Engine& engine);

namespace roam {

/// The width of every open map (metres, centred on the origin).
inline constexpr float kMapSize = 1280.0f;

} // namespace roam
} // namespace siren

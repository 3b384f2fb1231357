#pragma once
// A traffic car: a simple body that the traffic controller drives by its velocity, with head
// and tail lights, and a box collider so that the player's car pushes it about.

#include "platform/core/color.h"
#include "platform/scene/engine.h"

namespace siren {

/// Builds traffic car `index` (its colour and size vary with it) under `parent`.
GameObject& build_traffic_car(Engine& engine, Transform& parent, int index);

} // namespace siren

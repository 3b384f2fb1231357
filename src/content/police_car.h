#pragma once
// The garage's ten police cars as object templates "PoliceCar1Obstacle" … "PoliceCar10Obstacle",
// and the shared wheel sets. Each car has its own shape, mass, engine and grip, a police look
// (body, cabin, windows, a light bar) and is tagged "Player" on its root and on its body
// collider, which is the collider that touches trigger volumes.

#include "content/levels/car_table.h"
#include "platform/scene/engine.h"
#include "progress/saved_state.h"

#include <string>

namespace siren {

inline constexpr int kPoliceCarCount = saved_state::kCarCount;

/// The make-up of garage car `index` (0-based, clamped into range).
const PoliceCarSpec& police_car_spec(int index);
/// Registers the car templates and the wheel-set templates ("WheelSet1" … "WheelSet5").
void register_police_cars(Engine& engine);
/// Names of the paint-able body parts: their renderers take the car's stored colour.
inline constexpr const char* kPaintPart = "Paint";

} // namespace siren

#pragma once
// The garage's ten police cars as object templates "PoliceCar1Obstacle" … "PoliceCar10Obstacle",
// and the shared wheel sets. Each car has its own shape, mass, engine and grip, a police look
// (body, cabin, windows, a light bar) and is tagged "Player" on its root and on its body
// collider, which is the collider that touches trigger volumes.

#include "platform/core/color.h"
#include "platform/scene/engine.h"
#include "progress/saved_state.h"

#include <string>

namespace siren {

struct PoliceCarSpec {
    std::string name;             ///< shown in the garage
    Vec3 body{1.8f, 0.62f, 4.6f}; ///< metres: width, height, length of the lower body
    float cabin_length = 2.2f;
    float mass = 1500.0f;      ///< kg
    float torque_scale = 1.0f; ///< times the reference engine's torque curve
    float top_speed_kmh = 160.0f;
    float grip = 2.2f; ///< tyre friction slip
    Color paint{0.95f, 0.95f, 0.97f, 1.0f};
    Color stripe{0.08f, 0.22f, 0.62f, 1.0f};
    float cabin_height = 0.5f; ///< metres
    bool spoiler = false;      ///< a rear wing
};

inline constexpr int kPoliceCarCount = saved_state::kCarCount;

/// The make-up of garage car `index` (0-based, clamped into range).
const PoliceCarSpec& police_car_spec(int index);
/// Registers the car templates and the wheel-set templates ("WheelSet1" … "WheelSet5").
void register_police_cars(Engine& engine);
/// Names of the paint-able body parts: their renderers take the car's stored colour.
inline constexpr const char* kPaintPart = "Paint";

} // namespace siren

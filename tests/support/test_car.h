#pragma once
// "TestSedan": a 1500 kg, four-wheel, rear-wheel-drive car template with the default CarSettings
// and WheelColliderSettings.
//
//   TestSedan          Rigidbody (1500 kg, centre of mass at the origin), CarController, tag
//   "Player"
//     Body             BoxCollider 1.8 x 1.0 x 4.8 m centred 0.35 m above the origin, tag "Player"
//     Wheels
//       WheelFL .. RR  WheelCollider at (+-0.78, 0.05, +-1.35)
//         Pivot        posed by the car every frame
//           Tyre       the wheel model (replaced by wheel sets)
//
// At rest on flat ground the origin sits about 0.47 m above the ground.

#include <string_view>

namespace siren {

class Engine;

namespace testkit {

inline constexpr std::string_view kTestCarTemplate = "TestSedan";
inline constexpr float kTestCarMass = 1500.0f;

/// Registers the "TestSedan" template with the engine (again: replaces it).
void register_test_car(Engine& engine);

} // namespace testkit
} // namespace siren

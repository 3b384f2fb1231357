#pragma once
// The gravity aid of the level cars: in every physics step the car is pushed along the world's
// gravity by a share of its own weight, so that it flies lower and shorter and sits heavier on
// its wheels. With the world's own gravity the car falls at 1.9 g on ramp levels and 2.0 g on
// bump levels (and any other stored gameplay type).

#include "platform/core/math.h"
#include "platform/scene/engine.h"

namespace siren {

class CarController;
class Rigidbody;

class CarGravity final : public Behaviour {
public:
    /// The rigid body on this object, found on creation; without one the aid does nothing.
    Ref<Rigidbody> rigidbody;
    /// The car's controller, wired by the car template; the aid never reads it.
    Ref<CarController> carController;
    /// The stored gameplay type, read once at start (0 ramps; any other value bumps).
    int gameplayType = 0;

    /// The share of the car's weight added: 0.9 for gameplay type 0, 1.0 for any other.
    static float factor(int gameplay_type);
    /// The extra force (N) on a car of `mass` kg under `gravity` (m/s²) for a gameplay type.
    static Vec3 extra_force(Vec3 gravity, float mass, int gameplay_type);

    void on_create() override;
    void on_start() override;
    void on_fixed_update() override;
};

} // namespace siren

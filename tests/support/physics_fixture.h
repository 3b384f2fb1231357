#pragma once
// A headless engine with a physics world, a flat ground and the TestSedan template registered,
// stepped one physics step per frame.

#include "platform/core/math.h"
#include "platform/scene/engine.h"

namespace siren {

class CarController;
class PhysicsWorld;

namespace testkit {

class PhysicsFixture {
public:
    static constexpr float kStep = 0.02f; ///< seconds per frame: one physics step each

    explicit PhysicsFixture(float ground_size = 1000.0f, EngineSettings settings = {});

    /// Runs whole physics steps for about `seconds` of game time.
    void simulate(float seconds);
    /// Runs `frames` frames of one physics step each.
    void steps(int frames);
    /// Spawns the TestSedan (registered by the constructor) as the player's car.
    CarController& spawn_car(Vec3 position = {0.0f, 0.6f, 0.0f}, Quat rotation = quat_identity());

    Engine engine;
    PhysicsWorld& world;
    GameObject& ground;
};

} // namespace testkit
} // namespace siren

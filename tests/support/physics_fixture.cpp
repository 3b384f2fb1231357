/*
 * Sets up an engine with its world, ground and car template, then advances it in fixed steps.
 */
#include "support/physics_fixture.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/physics_world.h"
#include "support/flat_ground.h"
#include "support/test_car.h"

#include <cmath>

namespace siren::testkit {

// Members initialise in declaration order, so engine must stay declared before world and ground.
PhysicsFixture::PhysicsFixture(float ground_size, EngineSettings settings)
    : engine(settings), world(PhysicsWorld::create(engine)),
      ground(make_flat_ground(engine, ground_size)) {
    engine.add_system<CarSceneManager>(engine);
    register_test_car(engine);
}

void PhysicsFixture::simulate(float seconds) {
    // Rounds to the nearest step: 0.035 s gives 1.75, so 2 steps; 0.009 s gives none.
    steps(static_cast<int>(std::lround(seconds / kStep)));
}

void PhysicsFixture::steps(int frames) {
    for (int i = 0; i < frames; ++i)
        engine.step(kStep);
}

CarController& PhysicsFixture::spawn_car(Vec3 position, Quat rotation) {
    CarController* car = engine.service<CarSceneManager>().spawn(
        engine.load_template(kTestCarTemplate), position, rotation);
    return *car;
}

} // namespace siren::testkit

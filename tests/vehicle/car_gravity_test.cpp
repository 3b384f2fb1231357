#include "content/police_car.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "race/spawn_level.h"
#include "support/flat_ground.h"
#include "support/game_context.h"
#include "vehicle/car_gravity.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

struct GravityCase {
    int stored_type;
    float extra_newtons; // downward, on a 1000 kg body under 9.81 m/s²
};

class CarGravityForce : public ::testing::TestWithParam<GravityCase> {};

// The force itself, and what it does on real physics: a free 1000 kg body falls at g times
// (1 + factor), the type read from the saved state at start.
TEST_P(CarGravityForce, AddsAShareOfTheWeightInEveryPhysicsStep) {
    const GravityCase c = GetParam();
    const Vec3 f = CarGravity::extra_force({0.0f, -9.81f, 0.0f}, 1000.0f, c.stored_type);
    EXPECT_FLOAT_EQ(f.x, 0.0f);
    EXPECT_NEAR(f.y, -c.extra_newtons, 0.01f);
    EXPECT_FLOAT_EQ(f.z, 0.0f);

    testkit::GameContext game;
    game.store.set_int("GameplayType", c.stored_type);
    CarGravity* aid = nullptr;
    Rigidbody* body = nullptr;
    game.engine.build([&] {
        GameObject& o = game.engine.create_object("Crate");
        o.transform().set_position({0.0f, 500.0f, 0.0f});
        o.add<BoxCollider>().set_size({1.0f, 1.0f, 1.0f});
        body = &o.add<Rigidbody>();
        body->set_mass(1000.0f);
        aid = &o.add<CarGravity>();
    });
    ASSERT_EQ(aid->rigidbody.get(), body);
    game.engine.step(0.02f); // the aid starts; the first steps may run before its start
    const Vec3 v0 = body->velocity();
    for (int i = 0; i < 50; ++i)
        game.engine.step(0.02f);
    EXPECT_EQ(aid->gameplayType, c.stored_type);
    const float g = game.engine.service<PhysicsWorld>().gravity().y;
    const float expected = g - c.extra_newtons / 1000.0f; // m/s gained over 50 steps of 0.02 s
    EXPECT_NEAR(body->velocity().y - v0.y, expected, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(ByGameplayType, CarGravityForce,
                         ::testing::Values(GravityCase{0, 8829.0f}, GravityCase{1, 9810.0f},
                                           GravityCase{5, 9810.0f}));

TEST(CarGravity, WithoutARigidBodyNothingHappens) {
    testkit::GameContext game;
    CarGravity* aid = nullptr;
    game.engine.build([&] { aid = &game.engine.create_object("Bare").add<CarGravity>(); });
    for (int i = 0; i < 5; ++i)
        game.engine.step(0.02f);
    EXPECT_FALSE(aid->rigidbody);
}

// Every level car carries the aid, and under the heavier bump-level aid each one rests on its
// springs with travel to spare: the suspension is sized for the doubled weight.
TEST(CarGravity, EveryCarRestsOnItsSpringsUnderTheBumpAid) {
    for (int index = 0; index < kPoliceCarCount; ++index) {
        SCOPED_TRACE(police_car_spec(index).name);
        testkit::GameContext game;
        game.store.set_int("GameplayType", 1);
        testkit::make_flat_ground(game.engine, 200.0f);
        CarController* car = game.engine.service<CarSceneManager>().spawn(
            game.engine.load_template(SpawnLevel::car_template_path(index)), {0.0f, 0.8f, 0.0f},
            quat_identity());
        ASSERT_NE(car, nullptr);
        ASSERT_NE(car->game_object().get<CarGravity>(), nullptr);
        game.engine.simulate(4.0f, 0.02f);
        EXPECT_NEAR(car->rigidbody()->velocity().y, 0.0f, 0.02f);
        for (const WheelCollider* w : car->wheels()) {
            const float lowest = w->settings().suspension_distance - w->settings().max_travel;
            EXPECT_TRUE(w->is_grounded());
            EXPECT_GT(w->suspension_length(), lowest + 0.05f)
                << "compressed to " << w->suspension_length();
        }
    }
}

} // namespace
} // namespace siren

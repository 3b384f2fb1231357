// The car scene manager: the active player car, spawning and the customisation operations.

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/game_object.h"
#include "support/physics_fixture.h"
#include "support/test_car.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace siren {
namespace {

using testkit::PhysicsFixture;

// Position and rotation are checked separately: x of 5 comes from the spawn point, and forward x
// of 1 comes from the 90 degree turn about up, which swings forward onto the x axis.
TEST(CarSceneManager, SpawnMakesAControllableRunningActivePlayerCar) {
    PhysicsFixture f;
    CarSceneManager& cars = f.engine.service<CarSceneManager>();
    EXPECT_EQ(cars.active_car(), nullptr);
    CarController* car = cars.spawn(f.engine.load_template(testkit::kTestCarTemplate),
                                    {5.0f, 0.6f, 2.0f}, angle_axis(90.0f, kUp));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(cars.active_car(), car);
    EXPECT_TRUE(car->is_controllable());
    EXPECT_TRUE(car->is_engine_running());
    EXPECT_NEAR(car->transform().position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(car->transform().forward().x, 1.0f, 1e-5f);
    // No step runs between the destroy and the check, so active_car() has to read null at once and
    // not after a later frame.
    f.engine.destroy(car->game_object());
    EXPECT_EQ(cars.active_car(), nullptr); // reads empty from the moment it is destroyed
}

// Both refusals return null, but each logs its own message, so a template without a controller can
// be told from an empty Template.
TEST(CarSceneManager, SpawnRefusesWhatIsNotACar) {
    PhysicsFixture f;
    CarSceneManager& cars = f.engine.service<CarSceneManager>();
    f.engine.register_template("Crate", [](GameObject& root) { root.add<Rigidbody>(); });
    const std::size_t before = f.engine.object_count();
    EXPECT_EQ(cars.spawn(f.engine.load_template("Crate"), {}, quat_identity()), nullptr);
    EXPECT_TRUE(f.engine.log().contains("has no CarController"));
    EXPECT_EQ(cars.spawn(Template(), {}, quat_identity()), nullptr);
    EXPECT_TRUE(f.engine.log().contains("no car template"));
    // The count is compared after a step, so a Crate instance left behind by the refused spawn
    // would show up as a higher number.
    f.steps(1);
    EXPECT_EQ(f.engine.object_count(), before);
    EXPECT_EQ(cars.active_car(), nullptr);
}

// spawn() is not used here: the template goes through plain instantiate(), and the
// set_registers_as_player flag is what makes the car active, before any step has run.
TEST(CarSceneManager, ACarThatRegistersAsPlayerBecomesActiveWhenInstantiated) {
    PhysicsFixture f;
    f.engine.register_template("PlayerCar", [](GameObject& root) {
        root.add<Rigidbody>();
        root.add<CarController>().set_registers_as_player(true);
    });
    GameObject* root = f.engine.instantiate(f.engine.load_template("PlayerCar"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(f.engine.service<CarSceneManager>().active_car(), root->get<CarController>());
}

using Operation = std::function<bool(CarSceneManager&, const Ref<CarController>&)>;
// The name serves twice, as the method name expected in the logged error and as the suffix of the
// test's name. It must therefore match the method exactly, and GoogleTest accepts only letters,
// digits and underscores in it.
struct OperationCase {
    const char* name;
    Operation run;
};

class CarSceneManagerMissingCar : public ::testing::TestWithParam<OperationCase> {};

TEST_P(CarSceneManagerMissingCar, LogsAnErrorAndChangesNothing) {
    const OperationCase& c = GetParam();
    PhysicsFixture f;
    CarSceneManager& cars = f.engine.service<CarSceneManager>();
    f.engine.register_template("Rim", [](GameObject&) {});
    // Set 0 has to exist, so that replace_wheels(c, 0) can fail only because of the car and not
    // because of the index.
    cars.add_wheel_set(f.engine.load_template("Rim"));
    // This car stays in the scene as a witness: an operation that fell back on another car would
    // alter its camber, suspension or objects.
    CarController& live = f.spawn_car();
    // The Ref is taken while the car exists and the car is destroyed afterwards, which gives a
    // reference to a dead object, a different case from a null one.
    Ref<CarController> gone(&f.spawn_car({10.0f, 0.6f, 0.0f}));
    f.engine.destroy(gone->game_object());
    // Counted after the destroy and compared with no step in between, so a difference can come
    // only from the operations.
    const std::size_t objects = f.engine.object_count();

    for (const Ref<CarController>& missing : {Ref<CarController>(), gone}) {
        // Without clearing, the error logged for the null reference would also satisfy the check
        // for the destroyed car.
        f.engine.log().clear();
        EXPECT_FALSE(c.run(cars, missing));
        EXPECT_TRUE(
            f.engine.log().has_line(LogLevel::Error, std::string("CarSceneManager::") + c.name +
                                                         ": no car (missing or destroyed)"));
    }
    EXPECT_EQ(f.engine.object_count(), objects);
    EXPECT_EQ(live.front_camber(), 0.0f);
    EXPECT_EQ(live.rear_camber(), 0.0f);
    for (WheelCollider* w : live.wheels())
        EXPECT_FLOAT_EQ(w->suspension_distance(), 0.30f);
}

// The camber and distance arguments differ from the live car's expected 0 and 0.30, so a write
// that reached the wrong car would be seen.
INSTANTIATE_TEST_SUITE_P(
    Operations, CarSceneManagerMissingCar,
    ::testing::Values(OperationCase{"replace_wheels",
                                    [](CarSceneManager& m, const Ref<CarController>& c) {
                                        return m.replace_wheels(c, 0);
                                    }},
                      OperationCase{"set_front_camber",
                                    [](CarSceneManager& m, const Ref<CarController>& c) {
                                        return m.set_front_camber(c, -4.0f);
                                    }},
                      OperationCase{"set_rear_camber",
                                    [](CarSceneManager& m, const Ref<CarController>& c) {
                                        return m.set_rear_camber(c, 3.0f);
                                    }},
                      OperationCase{"set_front_suspension_distance",
                                    [](CarSceneManager& m, const Ref<CarController>& c) {
                                        return m.set_front_suspension_distance(c, 0.1f);
                                    }},
                      OperationCase{"set_rear_suspension_distance",
                                    [](CarSceneManager& m, const Ref<CarController>& c) {
                                        return m.set_rear_suspension_distance(c, 0.1f);
                                    }}),
    [](const ::testing::TestParamInfo<OperationCase>& param) {
        return std::string(param.param.name);
    });

TEST(CarSceneManager, ReplaceWheelsPutsAnInstanceOfTheSetUnderEveryPivot) {
    PhysicsFixture f;
    CarSceneManager& cars = f.engine.service<CarSceneManager>();
    f.engine.register_template("RimA", [](GameObject&) {});
    // RimB carries a child so that the test can tell a copy of the whole hierarchy from a copy of
    // the root alone.
    f.engine.register_template(
        "RimB", [](GameObject& root) { root.engine().create_object("Spokes", &root.transform()); });
    cars.set_wheel_sets({f.engine.load_template("RimA"), f.engine.load_template("RimB")});
    CarController& car = f.spawn_car();
    // Held as a Ref because the tyre is destroyed by the replacement; the Ref then tests false,
    // where a plain pointer would dangle.
    Ref<GameObject> old_tyre(&car.wheel_pivot(0)->transform().child(0)->game_object());
    ASSERT_EQ(old_tyre->name(), "Tyre");

    EXPECT_TRUE(cars.replace_wheels(&car, 1));
    EXPECT_FALSE(old_tyre);
    // Exactly one child after the step means that the old tyre has left the pivot, not merely been
    // joined by the rim.
    f.steps(1);
    for (std::size_t i = 0; i < car.wheels().size(); ++i) {
        const Transform& pivot = car.wheel_pivot(i)->transform();
        ASSERT_EQ(pivot.child_count(), 1u);
        EXPECT_EQ(pivot.child(0)->game_object().name(), "RimB");
        EXPECT_NE(pivot.child(0)->find("Spokes"), nullptr);
        EXPECT_EQ(pivot.child(0)->local_position(), Vec3(0.0f));
    }

    f.engine.log().clear();
    // With two sets the valid indices are 0 and 1, so 2 is the first one past the end and -1
    // covers the lower bound.
    EXPECT_FALSE(cars.replace_wheels(&car, 2));
    EXPECT_FALSE(cars.replace_wheels(&car, -1));
    EXPECT_TRUE(f.engine.log().contains("no wheel set 2 (there are 2)"));
    f.steps(1);
    // A refused index must leave the fitted wheels alone, so the rim from the earlier call is
    // still there.
    EXPECT_EQ(car.wheel_pivot(3)->transform().child(0)->game_object().name(), "RimB");
}

// One setter is used per axle, rear for suspension and front for camber, and the opposite axle is
// read back to show that it kept its starting value.
TEST(CarSceneManager, TuningGoesToTheNamedAxleOnly) {
    PhysicsFixture f;
    CarSceneManager& cars = f.engine.service<CarSceneManager>();
    CarController& car = f.spawn_car();
    EXPECT_TRUE(cars.set_rear_suspension_distance(&car, 0.25f));
    EXPECT_TRUE(cars.set_front_camber(&car, -5.0f));
    EXPECT_FLOAT_EQ(car.wheel(WheelPosition::FrontLeft)->suspension_distance(), 0.30f);
    EXPECT_FLOAT_EQ(car.wheel(WheelPosition::FrontRight)->suspension_distance(), 0.30f);
    EXPECT_FLOAT_EQ(car.wheel(WheelPosition::RearLeft)->suspension_distance(), 0.25f);
    EXPECT_FLOAT_EQ(car.wheel(WheelPosition::RearRight)->suspension_distance(), 0.25f);
    EXPECT_FLOAT_EQ(car.front_camber(), -5.0f);
    EXPECT_FLOAT_EQ(car.rear_camber(), 0.0f);
}

} // namespace
} // namespace siren

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "support/physics_fixture.h"
#include "vehicle/qob_chassis.h"

#include <cmath>
#include <gtest/gtest.h>

namespace siren {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// The test sedan with a visual body under its "Body" collider (a grandchild of the root) and a
// wheel model under each wheel's pivot. The body's frames are run by hand so that the speed,
// the steering and the frame time are exactly the case's.
struct QOBChassisTest : ::testing::Test {
    testkit::PhysicsFixture physics;
    Engine& engine = physics.engine;
    CarController* car = nullptr;
    QOBChassis* chassis = nullptr;
    GameObject* models[4] = {};

    void SetUp() override {
        car = &physics.spawn_car({0.0f, 0.6f, 0.0f});
        CarSettings s = car->settings();
        s.visual_steer = false;
        s.visual_spin = false;
        car->set_settings(s);
        engine.build([&] {
            GameObject& body = engine.create_object("Chassis", car->transform().find("Body"));
            chassis = &body.add<QOBChassis>();
            for (std::size_t i = 0; i < 4; ++i)
                models[i] = &engine.create_object("Model", &car->wheel_pivot(i)->transform());
        });
        chassis->WheelFL = models[0];
        chassis->WheelFR = models[1];
        chassis->WheelRL = models[2];
        chassis->WheelRR = models[3];
        physics.steps(1); // starts the body: its rest rotation is identity
    }

    // One hand-run frame at speed `v` (m/s) with steering `s`.
    void frame(float v, float s) {
        chassis->set_enabled(false);
        car->rigidbody()->set_velocity({0.0f, 0.0f, v});
        car->set_input({.steer = s});
        engine.time().delta_time = kDt;
        chassis->on_update();
    }
    float yaw() const { return delta_angle(0.0f, chassis->transform().local_euler_angles().y); }
    float qy() const { return chassis->transform().local_rotation().y; }
    void set_yaw_component(float y) {
        chassis->transform().set_local_rotation(angle_axis(2.0f * std::asin(y) * kRadToDeg, kUp));
    }
};

TEST_F(QOBChassisTest, FullRightAtSpeedYawsAtFortyDegreesASecondUntilPastTwentyThreeThenHolds) {
    for (int i = 0; i < 15; ++i)
        frame(20.0f, 1.0f);
    EXPECT_NEAR(yaw(), 10.0f, 1e-3f);
    EXPECT_EQ(chassis->corrector, 1.0f);
    EXPECT_EQ(chassis->speed, 0.0f);
    int frames = 15;
    while (qy() <= 0.2f && frames < 100) {
        frame(20.0f, 1.0f);
        ++frames;
    }
    const float held = yaw();
    EXPECT_GT(held, 23.07f);
    EXPECT_LT(held, 23.07f + 40.0f * kDt + 1e-3f);
    for (int i = 0; i < 30; ++i)
        frame(20.0f, 1.0f);
    EXPECT_EQ(yaw(), held);
}

// A key held in a fast corner: the wheels turn a little (the travel shrinks with speed), the
// body leans as far as full lock asks, to about 23 degrees.
TEST_F(QOBChassisTest, TheBodyLeansFromTheSteeringAskedForNotTheWheelsShrunkTravel) {
    auto lean_after = [&](DriveInput in, int frames) {
        chassis->transform().set_local_rotation(quat_identity());
        chassis->set_enabled(false);
        car->rigidbody()->set_velocity({0.0f, 0.0f, 25.0f});
        car->set_input(in);
        engine.time().delta_time = kDt;
        for (int i = 0; i < frames; ++i)
            chassis->on_update();
        return yaw();
    };
    const float asked = lean_after({.steer = 0.14f, .steer_intent = 1.0f}, 50);
    EXPECT_GT(asked, 23.0f);
    EXPECT_LT(asked, 24.0f);
    // The autopilot gives no intent: the wheels' own steering drives the lean.
    EXPECT_NEAR(lean_after({.steer = 0.14f}, 15), 0.14f * 40.0f * kDt * 15.0f, 0.05f);
}

TEST_F(QOBChassisTest, YawRateByInputAndYaw) {
    struct Case {
        float qy, s, corrector, degrees_per_second;
    };
    const Case cases[] = {
        {0.15f, -1.0f, 2.5f, -100.0f}, // full left against a right yaw: 10 |q.y| + 1
        {-0.15f, 1.0f, 1.0f, 40.0f},   // the left side's threshold is -0.2
        {-0.25f, 1.0f, 3.5f, 140.0f},
        {0.15f, -0.5f, 1.0f, -20.0f}, // a partial input never corrects
        {0.0f, 0.5f, 1.0f, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "q.y " << c.qy << " s " << c.s);
        set_yaw_component(c.qy);
        const float before = yaw();
        frame(20.0f, c.s);
        EXPECT_NEAR(chassis->corrector, c.corrector, 1e-4f);
        EXPECT_NEAR(yaw() - before, c.degrees_per_second * kDt, 1e-3f);
    }
}

TEST_F(QOBChassisTest, ReleasedSteeringRampsTheReturnToSixPointTwoInThirtyOneFrames) {
    for (int i = 0; i < 20; ++i)
        frame(20.0f, 1.0f);
    ASSERT_EQ(chassis->speed, 0.0f);
    Quat before = chassis->transform().local_rotation();
    for (int i = 1; i <= 40; ++i) {
        frame(20.0f, 0.0f);
        if (i == 1) {
            // Eased toward rest by dt x 0.2 of the way.
            const float expected = glm::angle(before) * (1.0f - 0.2f * kDt);
            EXPECT_NEAR(glm::angle(chassis->transform().local_rotation()), expected, 1e-4f);
        }
        if (i == 30) {
            EXPECT_LT(chassis->speed, 6.1f);
        }
        if (i == 31) {
            EXPECT_NEAR(chassis->speed, 6.2f, 1e-4f);
        }
    }
    EXPECT_NEAR(chassis->speed, 6.2f, 1e-4f);
    EXPECT_LT(std::fabs(yaw()), 10.0f);
}

TEST_F(QOBChassisTest, AtExactlyEightWithTheWheelTurnedTheBodyNeitherYawsNorReturns) {
    set_yaw_component(0.12f);
    chassis->speed = 3.0f;
    const Quat before = chassis->transform().local_rotation();
    frame(8.0f, 1.0f);
    EXPECT_EQ(chassis->transform().local_rotation(), before);
    EXPECT_EQ(chassis->speed, 3.0f);
    frame(8.0f, -0.4f);
    EXPECT_EQ(chassis->transform().local_rotation(), before);
}

TEST_F(QOBChassisTest, StandingStillTheFrontModelsFollowTheSteerAngleAndNothingSpins) {
    car->wheels()[0]->set_steer_angle(30.0f);
    car->wheels()[1]->set_steer_angle(24.0f);
    models[2]->transform().set_local_rotation(angle_axis(33.0f, kRight));
    set_yaw_component(0.1f);
    frame(0.1f, 1.0f); // below 0.2 m/s: no spin step
    EXPECT_EQ(chassis->wheelRotation, 0.0f);
    EXPECT_EQ(models[2]->transform().local_rotation(), angle_axis(33.0f, kRight));
    // Normalised interpolation from rest by t = dt x 5 toward a turn of a degrees turns by
    // 2 atan(t sin(a/2) / (1 - t + t cos(a/2))).
    const auto eased = [](float degrees) {
        const float t = kDt * 5.0f, h = degrees * kDegToRad * 0.5f;
        return 2.0f * std::atan2(t * std::sin(h), 1.0f - t + t * std::cos(h)) * kRadToDeg;
    };
    EXPECT_NEAR(glm::angle(models[0]->transform().local_rotation()) * kRadToDeg, eased(30.0f),
                1e-3f);
    EXPECT_NEAR(glm::angle(models[1]->transform().local_rotation()) * kRadToDeg, eased(24.0f),
                1e-3f);
    EXPECT_NEAR(delta_angle(0.0f, models[0]->transform().local_euler_angles().y), eased(30.0f),
                1e-3f);
    EXPECT_LT(std::fabs(qy()), 0.1f); // slow: the body eases back
}

TEST_F(QOBChassisTest, DriftingTheFrontModelsCounterTurnAgainstTheBody) {
    set_yaw_component(0.18f); // about 20.7 degrees right
    const float body_yaw = yaw();
    for (int i = 0; i < 200; ++i) {
        set_yaw_component(0.18f);
        frame(20.0f, 0.0001f); // a touch of right keeps it from returning, past 0.2 it would hold
    }
    EXPECT_NEAR(delta_angle(0.0f, models[0]->transform().local_euler_angles().y), -body_yaw, 1.5f);
    EXPECT_NEAR(delta_angle(0.0f, models[1]->transform().local_euler_angles().y), -body_yaw, 1.5f);
}

// On real physics: a model turns each frame by that frame's roll of its wheel, not by the whole
// accumulated angle (which would make it spin ever faster).
TEST_F(QOBChassisTest, WheelModelsSpinByEachFramesRollOfTheirWheel) {
    chassis->set_enabled(true);
    car->set_input({.throttle = 0.5f});
    physics.simulate(3.0f);
    ASSERT_GT(car->speed_kmh(), 15.0f);
    car->set_input({});
    for (int i = 0; i < 20; ++i) {
        const Quat before = models[3]->transform().local_rotation();
        const float accumulated = chassis->wheelRotation;
        physics.steps(1);
        const float rolled = car->wheels()[3]->rpm() * 6.0f * testkit::PhysicsFixture::kStep;
        ASSERT_GT(rolled, 5.0f);
        const float turned =
            glm::angle(glm::inverse(before) * models[3]->transform().local_rotation()) * kRadToDeg;
        EXPECT_NEAR(turned, rolled, 0.05f) << "frame " << i;
        EXPECT_GT(chassis->wheelRotation, accumulated);
    }
    EXPECT_GT(chassis->wheelRotation, 360.0f);
}

TEST_F(QOBChassisTest, ANewWheelSetIsTurnedInPlaceOfTheReplacedModels) {
    engine.register_template("TestWheels", [](GameObject& root) { root.set_name("NewWheel"); });
    engine.service<CarSceneManager>().set_wheel_sets({engine.load_template("TestWheels")});
    ASSERT_TRUE(engine.service<CarSceneManager>().replace_wheels(car, 0));
    physics.steps(1); // the old models go at the end of the frame
    for (const Ref<GameObject>* model :
         {&chassis->WheelFL, &chassis->WheelFR, &chassis->WheelRL, &chassis->WheelRR}) {
        ASSERT_TRUE(*model);
        EXPECT_EQ(model->get()->name(), "NewWheel");
    }
    car->wheels()[0]->set_steer_angle(20.0f);
    for (int i = 0; i < 60; ++i)
        frame(0.0f, 0.0f);
    EXPECT_NEAR(delta_angle(0.0f, chassis->WheelFL->transform().local_euler_angles().y), 20.0f,
                0.5f);
}

} // namespace
} // namespace siren

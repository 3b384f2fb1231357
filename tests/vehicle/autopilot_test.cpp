#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/rigidbody.h"
#include "support/flat_ground.h"
#include "support/game_context.h"
#include "support/test_car.h"
#include "vehicle/autopilot.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

struct AutopilotTest : ::testing::Test {
    testkit::GameContext game;
    Engine& engine = game.engine;
    CarController* car = nullptr;
    Autopilot* pilot = nullptr;

    void SetUp() override {
        testkit::register_test_car(engine);
        testkit::make_flat_ground(engine, 2000.0f);
        car = engine.service<CarSceneManager>().spawn(
            engine.load_template(std::string(testkit::kTestCarTemplate)), {0.0f, 0.7f, 0.0f},
            quat_identity());
        ASSERT_NE(car, nullptr);
        engine.build([&] { pilot = &engine.create_object("Pilot").add<Autopilot>(); });
    }
    // Largest sideways distance of the car from the polyline so far.
    float distance_to_line(Vec3 p) const {
        float best = INFINITY;
        for (std::size_t i = 0; i + 1 < pilot->line.size(); ++i) {
            const Vec3 a = pilot->line[i].position, b = pilot->line[i + 1].position;
            const Vec3 ab = b - a;
            const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
            Vec3 d = p - (a + ab * t);
            d.y = 0.0f;
            best = std::min(best, glm::length(d));
        }
        return best;
    }
};

TEST_F(AutopilotTest, HoldsTheTargetSpeedOnAStraight) {
    pilot->line = {{{0, 0, 0}, 80.0f}, {{0, 0, 600}, 80.0f}};
    engine.simulate(15.0f, 0.02f);
    EXPECT_NEAR(car->speed_kmh(), 80.0f, 4.0f);
    EXPECT_LT(distance_to_line(car->transform().position()), 0.5f);
}

TEST_F(AutopilotTest, FollowsATurnAndSlowsDownBeforeIt) {
    // 150 m straight, then a right-hand turn of radius ~40 m, then a straight to +X.
    pilot->line.push_back({{0, 0, 0}, 90.0f});
    pilot->line.push_back({{0, 0, 150}, 60.0f});
    for (int i = 1; i <= 8; ++i) {
        const float a = static_cast<float>(i) / 8.0f * kPi / 2.0f;
        pilot->line.push_back(
            {{40.0f - 40.0f * std::cos(a), 0, 150.0f + 40.0f * std::sin(a)}, 60.0f});
    }
    pilot->line.push_back({{250, 0, 190}, 90.0f});
    float worst = 0.0f, speed_at_turn = 0.0f;
    for (int step = 0; step < 1500 && car->transform().position().x < 240.0f; ++step) {
        engine.step(0.02f);
        const Vec3 p = car->transform().position();
        worst = std::max(worst, distance_to_line(p));
        if (p.z > 148.0f && speed_at_turn == 0.0f) speed_at_turn = car->speed_kmh();
    }
    EXPECT_LT(worst, 3.0f);
    EXPECT_LT(speed_at_turn, 66.0f);                  // it braked from 90 for the turn
    EXPECT_GE(car->transform().position().x, 240.0f); // and came out of it heading right
}

TEST_F(AutopilotTest, InTheAirItPointsTheWheelsAlongTheFlightAndLetsGoOfTheBrake) {
    // On the ground this line (far to the left, at 30 km/h) would mean full left lock and the
    // brake. Launched at 72 km/h drifting right at 3 m/s, the car should instead meet the ground
    // with its front wheels along its flight and no brake held; once down it follows the line.
    pilot->line = {{{-30, 0, 0}, 30.0f}, {{-30, 0, 600}, 30.0f}};
    car->transform().set_position({0.0f, 9.0f, 0.0f});
    car->rigidbody()->set_velocity({3.0f, 0.0f, 20.0f});
    const float flight_degrees = std::atan2(3.0f, 20.0f) * kRadToDeg;
    for (int step = 0; step < 15; ++step)
        engine.step(0.02f);
    ASSERT_TRUE(pilot->airborne());
    EXPECT_NEAR(car->steer_angle(), flight_degrees, 1.0f);
    EXPECT_EQ(car->input().brake, 0.0f);

    for (int step = 0; step < 200 && pilot->airborne(); ++step)
        engine.step(0.02f);
    ASSERT_FALSE(pilot->airborne());
    for (int step = 0; step < 10; ++step)
        engine.step(0.02f);
    EXPECT_LT(car->input().steer, -0.5f);
    EXPECT_GT(car->input().brake, 0.0f);
}

TEST_F(AutopilotTest, WaitsForItsStartSignalHoldingStill) {
    pilot->line = {{{0, 0, 0}, 80.0f}, {{0, 0, 600}, 80.0f}};
    GameObject& signal = engine.create_object("Controls");
    signal.set_active(false);
    pilot->start_when_active = &signal;
    engine.simulate(3.0f, 0.02f);
    EXPECT_LT(car->speed_kmh(), 1.0f);
    signal.set_active(true);
    engine.simulate(3.0f, 0.02f);
    EXPECT_GT(car->speed_kmh(), 30.0f);
}

// A level the autopilot cannot finish ends: past its limit it lets go, brakes and says so.
TEST_F(AutopilotTest, GivesUpWithAnErrorPastItsLimit) {
    pilot->line = {{{0, 0, 0}, 80.0f}, {{0, 0, 600}, 80.0f}};
    pilot->give_up_seconds = 4.0f;
    engine.simulate(3.9f, 0.02f);
    EXPECT_FALSE(pilot->gave_up());
    EXPECT_GT(car->speed_kmh(), 30.0f);
    engine.simulate(0.2f, 0.02f);
    EXPECT_TRUE(pilot->gave_up());
    EXPECT_TRUE(engine.log().has_line(
        LogLevel::Error, "Autopilot: gave up after 4 s of driving without reaching the end"));
    engine.simulate(6.0f, 0.02f);
    EXPECT_LT(car->speed_kmh(), 1.0f) << "it stops the car";
}

} // namespace
} // namespace siren

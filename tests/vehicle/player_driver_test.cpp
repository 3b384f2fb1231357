#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "support/flat_ground.h"
#include "support/game_context.h"
#include "vehicle/player_driver.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace siren {
namespace {

// The game's own police car (car 0) on flat ground, driven by the player's driver from keys.
struct PlayerDriverTest : ::testing::Test {
    testkit::GameContext game;
    Engine& engine = game.engine;
    Input& input = engine.service<Input>();
    CarController* car = nullptr;
    PlayerDriver* driver = nullptr;

    void SetUp() override {
        testkit::make_flat_ground(engine, 3000.0f);
        car = engine.service<CarSceneManager>().spawn(engine.load_template("PoliceCar1Obstacle"),
                                                      {0.0f, 0.8f, 0.0f}, quat_identity());
        ASSERT_NE(car, nullptr);
        engine.build([&] { driver = &engine.create_object("PlayerDriver").add<PlayerDriver>(); });
        engine.simulate(1.0f, 0.02f); // settle on the suspension
    }
    float heading() const {
        const Vec3 f = car->transform().forward();
        return std::atan2(f.x, f.z) * kRadToDeg;
    }
    // One physics step holding Up only below `kmh`, as a keyboard player keeps a speed.
    void step_at(float kmh) {
        input.feed_key(Key::Up, car->speed_kmh() < kmh);
        engine.step(0.02f);
    }
};

TEST(SteeringRamp, RatesRiseFallAndShrinkWithSpeed) {
    const SteeringSettings s;
    // At a standstill a held key reaches full travel in 1 / ramp_up seconds and a released one
    // is straight again in 1 / ramp_back seconds.
    float v = 0.0f;
    int steps = 0;
    while (v < 1.0f && steps < 1000)
        v = PlayerDriver::ramp(s, v, 1.0f, 0.0f, 0.02f), ++steps;
    EXPECT_EQ(steps, static_cast<int>(std::ceil(1.0f / s.ramp_up_per_second / 0.02f - 1e-3f)));
    steps = 0;
    while (v > 0.0f && steps < 1000)
        v = PlayerDriver::ramp(s, v, 0.0f, 0.0f, 0.02f), ++steps;
    EXPECT_EQ(steps, static_cast<int>(std::ceil(1.0f / s.ramp_back_per_second / 0.02f - 1e-3f)));
    // At speed the travel shrinks: half at speed_half_travel, never below min_travel.
    for (int i = 0; i < 200; ++i)
        v = PlayerDriver::ramp(s, v, -1.0f, s.speed_half_travel, 0.02f);
    EXPECT_NEAR(v, -0.5f, 1e-5f);
    // Above speed_steady_turn it shrinks with the speed once more (the turn rate falls).
    const float fast = 1.5f * s.speed_steady_turn;
    for (int i = 0; i < 200; ++i)
        v = PlayerDriver::ramp(s, v, -1.0f, fast, 0.02f);
    EXPECT_NEAR(v, -1.0f / (1.0f + fast / s.speed_half_travel) / 1.5f, 1e-5f);
    for (int i = 0; i < 200; ++i)
        v = PlayerDriver::ramp(s, v, 1.0f, 1000.0f, 0.02f);
    EXPECT_NEAR(v, s.min_travel, 1e-5f);
}

TEST(SteeringRamp, StickHasADeadZoneAndACurve) {
    const SteeringSettings s;
    EXPECT_EQ(PlayerDriver::stick_curve(s, s.stick_dead_zone * 0.5f), 0.0f);
    EXPECT_EQ(PlayerDriver::stick_curve(s, 1.0f), 1.0f);
    EXPECT_EQ(PlayerDriver::stick_curve(s, -1.0f), -1.0f);
    const float half = PlayerDriver::stick_curve(s, 0.5f);
    EXPECT_GT(half, 0.0f);
    EXPECT_LT(half, 0.45f); // fine control near the centre
    EXPECT_LT(PlayerDriver::stick_curve(s, 0.3f), PlayerDriver::stick_curve(s, 0.6f));
}

TEST_F(PlayerDriverTest,
       AOneSecondTapAt40KmhTurnsByABoundedAmountAndTheCarStaysOnAnEightMetreRoad) {
    // Up to 40 km/h on a straight along +Z.
    for (int i = 0; i < 1000 && car->speed_kmh() < 40.0f; ++i)
        step_at(40.0f);
    ASSERT_GE(car->speed_kmh(), 39.0f);
    for (int i = 0; i < 50; ++i)
        step_at(40.0f); // steady
    const float x0 = car->transform().position().x;
    const float h0 = heading();
    float worst_offset = 0.0f;
    // Right held for one second (50 physics steps).
    input.feed_key(Key::Right, true);
    for (int i = 0; i < 50; ++i) {
        step_at(40.0f);
        worst_offset = std::max(worst_offset, std::fabs(car->transform().position().x - x0));
    }
    input.feed_key(Key::Right, false);
    const float h_release = heading();
    // Released: the wheels come straight and the car stops turning. Until then it must keep to
    // the road; after, it runs straight on its new heading, to be corrected by the player.
    for (int i = 0; i < 100 && std::fabs(car->steer_angle()) > 0.05f; ++i) {
        step_at(40.0f);
        worst_offset = std::max(worst_offset, std::fabs(car->transform().position().x - x0));
    }
    for (int i = 0; i < 10; ++i)
        step_at(40.0f); // the body's own yaw dies out
    const float h_settled = heading();
    for (int i = 0; i < 25; ++i)
        step_at(40.0f);
    const float yaw_rate = (heading() - h_settled) / 0.5f;
    std::printf("tap at 40 km/h: heading %.1f deg at release, %.1f deg settled, then %.2f deg/s; "
                "widest %.2f m off the line\n",
                static_cast<double>(h_release - h0), static_cast<double>(h_settled - h0),
                static_cast<double>(yaw_rate), static_cast<double>(worst_offset));
    EXPECT_EQ(car->steer_input(), 0.0f);
    EXPECT_GT(h_settled - h0, 8.0f) << "a tap must turn the car noticeably";
    EXPECT_LT(h_settled - h0, 30.0f) << "a tap must not swerve the car";
    EXPECT_LT(std::fabs(yaw_rate), 2.0f) << "the car must settle straight after the release";
    // An 8 m road, the car 2 m wide: its centre within 3 m of the centre line.
    EXPECT_LT(worst_offset, 3.0f);
}

// A held key turns the car at about the same rate from 20 to 55 km/h (enough for every corner at
// the speed the road asks) and more slowly above: on a fast run-up to a ramp a key held a
// little too long is a correction, not a swerve toward the edge.
TEST_F(PlayerDriverTest, AHeldKeyTurnsTheCarMoreSlowlyOnAFastStraightThanInACorner) {
    const auto held_rate = [&](float kmh) {
        for (int i = 0; i < 2000 && car->speed_kmh() < kmh; ++i)
            step_at(kmh);
        for (int i = 0; i < 25; ++i)
            step_at(kmh);
        input.feed_key(Key::Right, true);
        for (int i = 0; i < 25; ++i)
            step_at(kmh); // the wheels reach their travel
        const float h0 = heading();
        for (int i = 0; i < 25; ++i)
            step_at(kmh);
        const float rate = (heading() - h0) / 0.5f;
        input.feed_key(Key::Right, false);
        for (int i = 0; i < 100; ++i)
            step_at(kmh);
        return rate;
    };
    const float corner = held_rate(45.0f);
    const float fast = held_rate(85.0f);
    std::printf("a held key turns the car %.1f deg/s at 45 km/h, %.1f deg/s at 85 km/h\n",
                static_cast<double>(corner), static_cast<double>(fast));
    EXPECT_GT(corner, 20.0f) << "enough for a corner pad's bend";
    EXPECT_LT(fast, 0.8f * corner);
    EXPECT_GT(fast, 8.0f) << "still enough to correct the line";
}

// At speed a held key turns the wheels a little, but asks for full lock: the body's drift look
// reads what was asked.
TEST_F(PlayerDriverTest, AtSpeedAHeldKeyAsksForFullLockThoughTheWheelsTurnALittle) {
    for (int i = 0; i < 1500 && car->speed_kmh() < 80.0f; ++i)
        step_at(80.0f);
    ASSERT_GE(car->speed_kmh(), 79.0f);
    input.feed_key(Key::Left, true);
    for (int i = 0; i < 25; ++i)
        step_at(80.0f);
    EXPECT_FLOAT_EQ(car->input().steer_intent, -1.0f);
    EXPECT_GT(car->steer_input(), -0.3f) << "the wheels' travel shrinks at speed";
    EXPECT_LT(car->steer_input(), 0.0f);
    input.feed_key(Key::Left, false);
    for (int i = 0; i < 10; ++i)
        step_at(80.0f);
    EXPECT_EQ(car->input().steer_intent, 0.0f);
}

} // namespace
} // namespace siren

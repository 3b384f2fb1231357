// The drift detector on the real car and the real physics: a handbrake turn scores, fast straight
// driving does not, and a hit ends the streak.

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "race/drift_detector.h"
#include "race/score_creator.h"
#include "support/flat_ground.h"
#include "support/game_context.h"
#include "vehicle/car_gravity.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

struct DriftDetectorTest : ::testing::Test {
    testkit::GameContext game;
    Engine& engine = game.engine;
    ScoreCreator* score = nullptr;
    DriftDetector* drift = nullptr;
    CarController* car = nullptr;
    int max_streak = 0;

    void SetUp() override {
        engine.register_scene("DriftTestMap", [this](Engine& e) {
            testkit::make_flat_ground(e, 3000.0f);
            score = &e.create_object("ScoreController").add<ScoreCreator>();
            drift = &e.create_object("Drift").add<DriftDetector>();
            drift->score = score;
            car = e.service<CarSceneManager>().spawn(e.load_template("PoliceCar1Obstacle"),
                                                     {0.0f, 0.6f, -1200.0f}, quat_identity());
        });
        game.load("DriftTestMap");
        // As in the open places, which drive at plain gravity.
        if (auto* aid = car->game_object().get<CarGravity>()) aid->set_enabled(false);
        engine.simulate(1.0f, 0.02f); // settle on the springs
    }

    // Drives with `input` for `seconds`, watching the streak.
    void drive(DriveInput input, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.02f); ++i) {
            car->set_input(input);
            engine.step(0.02f);
            max_streak = std::max(max_streak, score->m_CurrentScoreInt);
        }
    }
    // Full throttle straight ahead until `kmh`.
    void accelerate_to(float kmh) {
        for (int i = 0; i < 3000 && car->speed_kmh() < kmh; ++i)
            drive({.throttle = 1.0f}, 0.02f);
        ASSERT_GE(car->speed_kmh(), kmh);
    }
};

TEST_F(DriftDetectorTest, AHandbrakeTurnAtSixtyScoresAndTheStreakClosesIntoTheTotal) {
    accelerate_to(60.0f);
    EXPECT_EQ(drift->reported_points(), 0) << "accelerating straight is no drift";
    drive({.throttle = 0.3f, .steer = 1.0f, .handbrake = true}, 0.8f);
    drive({.throttle = 0.6f, .steer = 0.6f}, 0.6f);
    EXPECT_GT(drift->reported_points(), 100);
    EXPECT_GT(max_streak, 40) << "a streak of points on screen";
    EXPECT_GT(score->top_speed, 58);
    // Straighten up and let it close.
    drive({}, 3.0f);
    EXPECT_EQ(score->m_CurrentScoreInt, 0);
    EXPECT_EQ(score->m_TotalScoreInt, max_streak);
}

TEST_F(DriftDetectorTest, DrivingStraightAtOneHundredTwentyScoresNothing) {
    accelerate_to(120.0f);
    drive({.throttle = 0.7f}, 3.0f);
    EXPECT_GT(score->top_speed, 119);
    EXPECT_EQ(drift->reported_points(), 0);
    EXPECT_EQ(max_streak, 0);
    EXPECT_EQ(score->m_TotalScoreInt, 0);
}

TEST_F(DriftDetectorTest, AHitEndsTheStreak) {
    accelerate_to(60.0f);
    // Into the slide: until points are on screen.
    for (int i = 0; i < 100 && (!drift->sliding() || score->m_CurrentScoreInt == 0); ++i)
        drive({.throttle = 0.3f, .steer = 1.0f, .handbrake = true}, 0.02f);
    ASSERT_TRUE(drift->sliding());
    ASSERT_GT(score->m_CurrentScoreInt, 0);
    // A wall straight across the car's path.
    Vec3 v = car->rigidbody()->velocity();
    v.y = 0.0f;
    const Vec3 dir = glm::normalize(v);
    GameObject& wall = engine.create_object("Wall");
    wall.transform().set_position(car->transform().position() + dir * 4.0f +
                                  Vec3{0.0f, 1.0f, 0.0f});
    wall.transform().set_rotation(look_rotation(dir));
    wall.add<BoxCollider>().set_size({40.0f, 3.0f, 1.0f});
    drive({.throttle = 0.3f, .steer = 1.0f, .handbrake = true}, 0.6f);
    EXPECT_GE(drift->crashes(), 1);
    const int streak = max_streak;
    // Still pressing the same keys: the hit stopped the streak and nothing new joins it.
    drive({.throttle = 0.3f, .steer = 1.0f, .handbrake = true}, 1.2f);
    EXPECT_EQ(score->m_TotalScoreInt, streak) << "the streak closed at the hit";
}

} // namespace
} // namespace siren

/*
 * Runs the full level scene to check that its parts are wired together and that resetting or
 * continuing leaves it in the right state. Each test calls start, which loads the boot scene,
 * stores the level choice and loads the level, then looks up the live objects in the engine. Ramp
 * levels put the car back in place, while bump levels are loaded again, so those tests wait for a
 * new scene generation. Pointers found before such a reload belong to the old scene and have to be
 * looked up again.
 */
#include "platform/ads/ad_service.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/sprite_renderer.h"
#include "race/car_damage.h"
#include "race/check_point.h"
#include "race/check_point_manager.h"
#include "race/obstacle_spawn.h"
#include "race/player_reposition.h"
#include "race/rewarded_ads.h"
#include "support/game_context.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

// The game's own level scene, as the career loads it after the start-up scene.
struct RaceSceneTest : ::testing::Test {
    testkit::GameContext game{
        {.engine = {.scene_load_seconds = 0.1f}, .settings = {.ads = {.latency_seconds = 0.5f}}}};
    Engine& engine = game.engine;

    // The settings are written before the level is loaded, because the level chooses what to show
    // from them. The wait of 2.5 s covers the start countdown, which has the controls up by 2.25
    // s.
    void start(int type, int level = 0) {
        game.load("Boot");
        game.store.set_int("GameplayType", type);
        game.store.set_int("current_selected_level" + std::to_string(type), level);
        game.load("RampsScene");
        game.simulate(2.5f); // the countdown hands over the controls
    }
    CarController* car() { return engine.service<CarSceneManager>().active_car(); }
    // The search includes inactive objects, since the fail screen is hidden until it is needed.
    RewardedAds* fail_screen() { return engine.find_object_of_type<RewardedAds>(true); }
    // The release gets a frame of its own, so that a later call counts as a new press.
    void press_reset() {
        engine.service<Input>().feed_key(Key::R, true);
        engine.step(1.0f / 60.0f);
        engine.service<Input>().feed_key(Key::R, false);
        engine.step(1.0f / 60.0f);
    }
    // Frames until the level scene has been loaded again.
    bool until_reloaded(int generation) {
        // A reload passes through the loading screen, so it adds two generations: from 4, the
        // loading screen is 5 and the level is 6. The scene name alone would not do, as it already
        // matches before the reload starts. The 600 frames limit the wait to ten seconds.
        for (int i = 0; i < 600 && engine.scene_generation() < generation + 2; ++i)
            engine.step(1.0f / 60.0f);
        return engine.active_scene_name() == "RampsScene" &&
               engine.scene_generation() >= generation + 2;
    }
};

TEST_F(RaceSceneTest, ARampLevelWiresEveryFailVolumeCheckpointAndMarker) {
    start(0, 1);
    ASSERT_NE(car(), nullptr);
    EXPECT_FALSE(CarDamage::instance) << "no damage on ramp levels";
    RewardedAds* fail = fail_screen();
    ASSERT_NE(fail, nullptr);
    std::vector<PlayerReposition*> volumes;
    engine.find_objects_of_type<PlayerReposition>(volumes, true);
    // The lists are checked for being empty first, because a loop over nothing would pass without
    // testing anything.
    ASSERT_FALSE(volumes.empty());
    for (auto* v : volumes)
        EXPECT_EQ(v->canvasFail.get(), &fail->game_object());
    std::vector<CheckPoint*> checkpoints;
    engine.find_objects_of_type<CheckPoint>(checkpoints, true);
    ASSERT_FALSE(checkpoints.empty());
    for (auto* c : checkpoints) {
        ASSERT_TRUE(c->tick);
        EXPECT_TRUE(c->tickImage);
        EXPECT_NE(c->tick->sprite(), c->tickImage) << "not passed yet";
    }
    std::vector<ObstacleSpawn*> markers;
    // Unlike the two searches above, this one leaves out inactive markers, which are not expected
    // to have made an obstacle.
    engine.find_objects_of_type<ObstacleSpawn>(markers);
    ASSERT_FALSE(markers.empty()) << "the second ramp level has obstacle markers";
    for (auto* m : markers)
        EXPECT_TRUE(m->instantiatedObstacle) << "each active marker made its obstacle";
}

TEST_F(RaceSceneTest, TheResetKeyPutsARampCarBackForFreeAndRestartsABumpLevel) {
    start(0);
    CarController* c = car();
    ASSERT_NE(c, nullptr);
    // The car is a child of the spawn point, so its parent's position is where a reset should put
    // it.
    const Vec3 spawn = c->transform().parent()->position();
    c->transform().set_position(spawn + Vec3{3.0f, 4.0f, 20.0f});
    game.simulate(0.2f);
    press_reset();
    EXPECT_LT(glm::distance(c->transform().position(), spawn), 1e-3f);
    EXPECT_EQ(c->game_object().get<Rigidbody>()->constraints(), RigidbodyConstraints::FreezeAll);
    EXPECT_EQ(engine.service<AdService>().shown_units().size(), 0u) << "the reset costs no ad";
    // The gamepad's button asks for the same, once the car is free again.
    game.simulate(1.2f);
    // The reset froze the body on all axes; the 1.2 s before this line let that end before the car
    // is moved again.
    c->transform().set_position(spawn + Vec3{-2.0f, 3.0f, 15.0f});
    game.simulate(0.2f);
    Input& input = engine.service<Input>();
    // The pad is reported as connected before its button is fed, as the input would arrive from a
    // real device.
    input.feed_gamepad_connected(true);
    input.feed_gamepad_button(GamepadButton::Back, true);
    engine.step(1.0f / 60.0f);
    input.feed_gamepad_button(GamepadButton::Back, false);
    EXPECT_LT(glm::distance(c->transform().position(), spawn), 1e-3f);
    // Paused, the keys do nothing.
    game.simulate(1.2f);
    c->transform().set_position(spawn + Vec3{0.0f, 2.0f, 9.0f});
    engine.set_time_scale(0.0f);
    press_reset();
    // The car was moved about 9.2 units from the spawn point, so a distance above 5 shows that it
    // was not put back.
    EXPECT_GT(glm::distance(c->transform().position(), spawn), 5.0f);
    // Time must run again before the next part, or the simulate after the load would not advance
    // the start countdown.
    engine.set_time_scale(1.0f);

    game.store.set_int("GameplayType", 1);
    game.load("RampsScene");
    game.simulate(2.5f);
    // Read before the key press, so that the reload it causes is counted from here.
    const int generation = engine.scene_generation();
    press_reset();
    EXPECT_TRUE(until_reloaded(generation));
}

TEST_F(RaceSceneTest, ABumpContinueReloadsTheLevelWithFreshDamageAndNoCheckpoint) {
    start(1);
    CarDamage* damage = CarDamage::instance.get();
    ASSERT_NE(damage, nullptr);
    // Damage and a checkpoint are set up first, so that finding neither after the reload proves
    // something.
    damage->AddDamage();
    std::vector<CheckPoint*> checkpoints;
    engine.find_objects_of_type<CheckPoint>(checkpoints);
    ASSERT_FALSE(checkpoints.empty());
    CheckPointManager::Instance->SetCheckPointTransform(&checkpoints.front()->transform());
    RewardedAds* fail = fail_screen();
    fail->game_object().set_active(true);
    game.simulate(1.0f); // the interstitials load
    const int generation = engine.scene_generation();
    // Continuing has to work from a paused game, and the time scale is checked straight after the
    // call, before any frame has run.
    engine.set_time_scale(0.0f);
    fail->StartContinue();
    EXPECT_EQ(engine.time_scale(), 1.0f) << "the touch panel resumes from pause";
    ASSERT_TRUE(until_reloaded(generation));
    game.simulate(0.1f);
    // The instance is read afresh because damage pointed into the scene that was unloaded.
    ASSERT_TRUE(CarDamage::instance);
    EXPECT_EQ(CarDamage::instance->DamageCount, 0);
    EXPECT_EQ(CheckPointManager::Instance->GetCheckPointTransform(), nullptr);
    EXPECT_FALSE(fail_screen()->game_object().active_self());
}

} // namespace
} // namespace siren

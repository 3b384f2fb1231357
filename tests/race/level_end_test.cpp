/*
 * Runs the end of a level headless: the finish, the three-second end countdown, pausing, skipping
 * for an ad, moving to the next level and the end zones. The fixture builds small stand-alone
 * scenes, loads Boot and then RampsScene, and leaves each test with a running level controller.
 * Tests call its handlers directly or step the engine, then read the results from the preference
 * store, the countdown text and the controller's own state. Because the scene builders write the
 * fixture's pointers, a test that reloads RampsScene goes on with the new controller.
 */
#include "ads/ads_manager.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/social/social_sdk.h"
#include "platform/ui/text.h"
#include "progress/career_manager.h"
#include "race/check_point_script.h"
#include "race/end_level_script.h"
#include "race/end_screen_functions.h"
#include "race/level_finish.h"
#include "support/flat_ground.h"
#include "support/game_context.h"
#include "support/test_car.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

// A level scene: the controls canvas with the level controller, its countdown text, the driving
// controls and the end screen; the career service and the ad controller persist beside it.
struct LevelEndTest : ::testing::Test {
    // Short delays keep the tests quick, but they still have to be waited out: an ad is ready only
    // after 0.5 s of engine time, and a scene load holds the loading screen for 0.1 s.
    testkit::GameContext game{
        {.engine = {.scene_load_seconds = 0.1f}, .settings = {.ads = {.latency_seconds = 0.5f}}}};
    Engine& engine = game.engine;
    PrefStore& store = game.store;
    AdService* ads = &engine.service<AdService>();
    // Null until the scene builders below have run, and els is replaced at each load of
    // RampsScene. Don't keep a copy across a load.
    EndLevelScript* els = nullptr;
    CareerManager* career = nullptr;

    void SetUp() override {
        engine.register_scene("Boot", [this](Engine& e) {
            career = &e.create_object("Career").add<CareerManager>();
            career->WorldsPrefsIds = {"city", "desert", "snow"};
            // Levels count from 0, so with 20 per world the last index is 19 and 20 is already
            // past the end.
            career->WorldsLevelsNumber = {20, 20, 20};
            career->WorldsSceneName = {"RampsScene", "RampsScene", "RampsScene"};
            e.create_object("Ads").add<AdsManager>().HighEcpmAdId = "high";
        });
        engine.register_scene("RampsScene", [this](Engine& e) {
            auto& controls = e.create_object("ControlsCanvas");
            els = &controls.add<EndLevelScript>();
            els->countScreenText = &e.create_object("Count", &controls.transform()).add<ui::Text>();
            e.create_object("UiCanvas", &controls.transform());
            auto& end = e.create_object("EndScreen", &controls.transform());
            // Starts hidden, so a test that finds it active knows the level end opened it.
            end.set_active(false);
            els->endScreen = &end;
        });
        engine.register_scene("LoadScreen", [](Engine& e) { e.create_object("Loading"); });
        engine.register_scene("Garage", [](Engine& e) { e.create_object("Garage"); });
        engine.load_scene("Boot");
        // Boot must be up before RampsScene, since the career and ad objects are created only
        // there.
        engine.step(0.02f);
        engine.load_scene("RampsScene");
        engine.step(0.02f);
    }
    std::string count_text() const { return els->countScreenText->text; }
};

TEST_F(LevelEndTest, TheLevelEndUnlocksPaysAndShowsTheEndScreenOncePerRun) {
    store.set_int("current_selected_level0", 4);
    store.set_int("money", 250);
    els->EndLevel();
    // Finishing level 4 opens level 5; the key is gameplay type, then the level index, and 1 means
    // unlocked. The reward is 1000: 250 becomes 1250.
    EXPECT_EQ(store.get_int("0_level_locked_5"), 1);
    EXPECT_EQ(store.get_int("money"), 1250);
    EXPECT_TRUE(els->endScreen->active_self());
    // A second finish entry or a countdown ending later pays nothing more.
    els->EndLevel();
    EXPECT_EQ(store.get_int("money"), 1250);
    EXPECT_EQ(els->payouts(), 1);
}

TEST_F(LevelEndTest, StarsFollowParTimeOnRampsAndHitsOnBumps) {
    // With par at 40 s, a ramp run keeps 3 stars up to and including 40.0, 2 up to and including
    // 60.0, and 1 beyond; five hits cost nothing there. Bump runs ignore the clock: 500 s without
    // a hit is 3 stars, while 1 s with two hits is 1.
    els->parTime = 40.0f;
    const struct {
        int type;
        float seconds;
        int hits;
        int stars;
    } cases[] = {{0, 40.0f, 5, 3},  {0, 40.1f, 0, 2}, {0, 60.0f, 0, 2}, {0, 60.1f, 0, 1},
                 {1, 500.0f, 0, 3}, {1, 1.0f, 1, 2},  {1, 1.0f, 2, 1}};
    for (const auto& c : cases) {
        els->gameplayType = c.type;
        EXPECT_EQ(els->stars_for(c.seconds, c.hits), c.stars) << c.type << " " << c.seconds;
    }
    // The stored stars only ever rise.
    store.set_int("city_level_stars_0", 3);
    els->gameplayType = 0;
    // Takes the race clock well past 60 s, so this run earns one star against the three already
    // stored.
    engine.simulate(200.0f, 0.25f);
    els->EndLevel();
    EXPECT_EQ(els->stars_earned(), 1);
    EXPECT_EQ(store.get_int("city_level_stars_0"), 3);
}

TEST_F(LevelEndTest, EndCountdownShowsTwoOneZeroAndResetStatsRestartsIt) {
    els->ResetCount();
    std::vector<std::pair<double, std::string>> seen;
    std::string last = count_text();
    const double start = engine.time().time;
    bool reset = false;
    // The 10 s bound makes a countdown that never finishes fail on the count below instead of
    // looping for ever.
    while (!els->isEnded && engine.time().time < 10.0) {
        engine.step(0.05f);
        // Records changes only, and updates the last text in the same call, so each displayed
        // number gives one entry with its time.
        if (count_text() != last)
            seen.emplace_back(engine.time().time - start, last = count_text());
        if (!reset && engine.time().time - start >= 2.5) {
            els->ResetStats(); // the display reads 1 here
            reset = true;
        }
    }
    // The reset at 2.5 s sets the count back without touching the text or the beat of the seconds.
    // The next tick, at 3.0, therefore shows 2, and the end moves from 3.0 to 5.0. A text written
    // at the reset itself would add a sixth entry.
    ASSERT_EQ(seen.size(), 5u);
    const struct {
        double at;
        const char* text;
    } expected[] = {{1.0, "2"}, {2.0, "1"}, {3.0, "2"}, {4.0, "1"}, {5.0, "0"}};
    for (std::size_t i = 0; i < 5; ++i) {
        // A change is seen only at the end of a 0.05 s step, so the tolerance is slightly more
        // than one step.
        EXPECT_NEAR(seen[i].first, expected[i].at, 0.06);
        EXPECT_EQ(seen[i].second, expected[i].text);
    }
    EXPECT_TRUE(els->isEnded);
    EXPECT_FALSE(els->isCounting);
    // No countdown starts after the level end.
    els->ResetCount();
    EXPECT_FALSE(els->isCounting);
}

TEST_F(LevelEndTest, PauseHoldsTheCountdownUntilResumed) {
    els->ResetCount();
    engine.simulate(1.5f, 0.05f);
    EXPECT_EQ(count_text(), "2");
    els->Pause();
    EXPECT_EQ(engine.time_scale(), 0.0f);
    // Ten seconds would finish the countdown several times over if it ignored the zero time scale.
    engine.simulate(10.0f, 0.05f);
    EXPECT_EQ(count_text(), "2");
    els->ResumePause();
    // 1.5 s before the pause and 2.0 s after it make 3.5 s of running time, past the third tick;
    // the pause adds nothing.
    engine.simulate(2.0f, 0.05f);
    EXPECT_EQ(count_text(), "0");
    EXPECT_TRUE(els->isEnded);
}

TEST_F(LevelEndTest, SkipNeedsAShownAdAndStopsAtTheLimit) {
    store.set_int("current_selected_level0", 7);
    els->SkipLevel(); // nothing ready yet
    EXPECT_FALSE(els->isEnded);
    EXPECT_EQ(store.get_int("current_selected_level0"), 7);
    engine.simulate(1.0f, 0.05f);
    // An ad is ready by now, but 20 is the world's level count. The ad is shown all the same, and
    // the level neither ends nor advances.
    store.set_int("current_selected_level0", 20);
    els->SkipLevel();
    EXPECT_EQ(ads->shown_units().size(), 1u);
    EXPECT_FALSE(els->isEnded);
    EXPECT_EQ(store.get_int("current_selected_level0"), 20);
    store.set_int("current_selected_level0", 7);
    els->SkipLevel();
    EXPECT_TRUE(els->isEnded);
    EXPECT_EQ(store.get_int("0_level_locked_8"), 1);
    EXPECT_EQ(store.get_int("current_selected_level0"), 8);
}

// A skip unlocks the next level and pays as the level end does, but the level keeps the stars it
// had, whatever the clock read at the skip (a quick skip would have read 3 stars).
TEST_F(LevelEndTest, ASkipUnlocksAndPaysButLeavesTheStarsAsTheyWere) {
    const struct {
        int type;
        float seconds_in; // race clock at the skip
        int stars_before;
    } cases[] = {{0, 0.5f, 0}, {0, 0.5f, 2}, {0, 300.0f, 1}, {1, 0.5f, 0}, {1, 0.5f, 3}};
    int level = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.seconds_in);
        engine.simulate(61.0f, 0.25f); // the ad controller's refresh has ads ready again
        // Every case needs a controller that has not ended yet; the step lets the new scene come
        // up before els is used.
        engine.load_scene("RampsScene");
        engine.step(0.02f);
        store.set_int("GameplayType", c.type);
        // The controller already exists when the store is written, so its own type and par time
        // are set by hand as well.
        els->gameplayType = c.type;
        els->parTime = 40.0f;
        const std::string cur = "current_selected_level" + std::to_string(c.type);
        store.set_int(cur, level);
        // The stars key holds the world's id and the level but no gameplay type, unlike the unlock
        // and selection keys.
        store.set_int("city_level_stars_" + std::to_string(level), c.stars_before);
        store.set_int("money", 100);
        engine.simulate(c.seconds_in, 0.05f);
        els->SkipLevel();
        ASSERT_TRUE(els->isEnded);
        EXPECT_TRUE(els->skipped());
        EXPECT_EQ(els->stars_earned(), 0);
        EXPECT_EQ(store.get_int("city_level_stars_" + std::to_string(level)), c.stars_before);
        EXPECT_EQ(
            store.get_int(std::to_string(c.type) + "_level_locked_" + std::to_string(level + 1)),
            1);
        EXPECT_EQ(store.get_int("money"), 1100);
        EXPECT_EQ(store.get_int(cur), level + 1);
        EXPECT_TRUE(engine.log().contains("Level " + std::to_string(level + 1) + " skipped"));
        // A new level for each case keeps the checks honest: with the same one, the unlock key and
        // the log line left by an earlier case would satisfy them even if this skip did nothing.
        ++level;
    }
}

TEST_F(LevelEndTest, NextLevelAfterAWorldsLastMovesToTheNextWorldForBothHandlers) {
    engine.service<SocialSdk>().initialize({}, {});
    for (const bool from_end_screen : {false, true}) {
        // The previous pass ended in world 1, so each pass goes back to the first world and its
        // last level, 19.
        career->CurrentWorldId = 0;
        store.set_int("current_selected_level0", 19);
        if (from_end_screen) {
            auto& f = els->game_object().add<EndScreenFunctions>();
            engine.step(0.02f);
            f.NextLevel();
        } else {
            els->NextLevel();
            // The event names the level being left, 19, not the 0 that is selected afterwards.
            EXPECT_EQ(engine.service<SocialSdk>().events().back(),
                      R"({"event":"app_event","name":"Level19"})");
        }
        EXPECT_EQ(store.get_int("current_selected_level0"), 0) << from_end_screen;
        EXPECT_EQ(career->CurrentWorldId, 1) << from_end_screen;
        // In the middle of a world only the level moves on, 5 to 6. The second simulated below
        // then covers the loading screen and the scene load.
        store.set_int("current_selected_level0", 5);
        els->NextLevel();
        EXPECT_EQ(store.get_int("current_selected_level0"), 6);
        engine.simulate(1.0f, 0.05f);
        EXPECT_EQ(engine.active_scene_name(), "RampsScene");
    }
    // After the last world's last level the first world's... no: the same world starts over.
    career->CurrentWorldId = 2;
    store.set_int("current_selected_level0", 19);
    els->NextLevel();
    EXPECT_EQ(career->CurrentWorldId, 2);
    EXPECT_EQ(store.get_int("current_selected_level0"), 0);
}

TEST_F(LevelEndTest, GarageAndRestartGoThroughTheLoadingScreen) {
    els->GoGarage();
    // One 0.02 s step is shorter than the 0.1 s load, so the loading screen is still the active
    // scene here.
    engine.step(0.02f);
    EXPECT_EQ(engine.active_scene_name(), "LoadScreen");
    engine.simulate(1.0f, 0.05f);
    EXPECT_EQ(engine.active_scene_name(), "Garage");
}

// The finish volume with a real car: a body under the spawn point, its collider one level below.
TEST_F(LevelEndTest, FinishEntryEndsTheLevelAndRampsTheCarsDragEveryPhysicsStep) {
    GameObject* car_root = nullptr;
    BoxCollider* body_collider = nullptr;
    LevelFinish* finish = nullptr;
    engine.build([&] {
        auto& spawn = engine.create_object("SpawnPoint");
        car_root = &engine.create_object("Car", &spawn.transform());
        car_root->add<Rigidbody>().set_use_gravity(false);
        auto& body = engine.create_object("Body", &car_root->transform());
        // The tag and the collider sit on the child while the Rigidbody is on its parent, so the
        // finish has to get from the collider it is handed to the body above it.
        body.set_tag("Player");
        body_collider = &body.add<BoxCollider>();
        auto& volume = engine.create_object("Finish");
        volume.transform().set_position({0, 0, 50});
        finish = &volume.add<LevelFinish>();
        finish->level = &els->game_object();
    });
    engine.step(0.02f);
    // Calling the handler directly spares driving the car to z = 50; gravity is off, so nothing
    // else needs to hold it up.
    finish->on_trigger_enter(*body_collider);
    EXPECT_TRUE(els->isEnded);
    ASSERT_TRUE(finish->carRigid);
    int steps = 0;
    while (finish->RigidDrag < 12.0f && steps < 500) {
        engine.step(0.02f);
        ++steps;
    }
    // The exact count ties the ramp to physics steps: the 158th is the first to bring the drag to
    // 12 or more, at about 12.06. The 500 above only bounds the loop. Another 50 steps must then
    // leave the drag alone.
    EXPECT_EQ(steps, 158);
    EXPECT_NEAR(car_root->get<Rigidbody>()->drag(), 12.06f, 0.01f);
    engine.simulate(1.0f, 0.02f);
    EXPECT_NEAR(car_root->get<Rigidbody>()->drag(), 12.06f, 0.01f); // it stays
    // Paused, the ramp stands still.
    finish->RigidDrag = 5.0f;
    els->Pause();
    engine.simulate(1.0f, 0.02f);
    EXPECT_FLOAT_EQ(finish->RigidDrag, 5.0f);
    els->ResumePause();
}

TEST_F(LevelEndTest, AWheelInsideAnEndZoneStartsTheCountdown) {
    // The template has to be registered before load_template asks for it by name.
    testkit::register_test_car(engine);
    testkit::make_flat_ground(engine, 200.0f);
    CheckPointScript* zone = nullptr;
    engine.build([&] {
        auto& z = engine.create_object("EndZone");
        // The box spans x from -3 to 3, y from -0.5 to 1.5 and z from 7 to 13. The car spawns over
        // its middle, so its wheels are inside without any driving.
        z.transform().set_position({0.0f, 0.5f, 10.0f});
        auto& box = z.add<BoxCollider>();
        box.set_size({6.0f, 2.0f, 6.0f});
        box.set_trigger(true);
        zone = &z.add<CheckPointScript>();
    });
    engine.service<CarSceneManager>().spawn(
        engine.load_template(std::string(testkit::kTestCarTemplate)), {0.0f, 0.7f, 10.0f},
        quat_identity());
    engine.simulate(0.5f, 0.02f);
    EXPECT_GT(zone->wheels_inside(), 0);
    EXPECT_TRUE(els->isCounting);
    // The countdown began during the first 0.5 s, so 3.2 s more covers its three ticks with a
    // little to spare.
    engine.simulate(3.2f, 0.02f);
    EXPECT_TRUE(els->isEnded);
}

} // namespace
} // namespace siren

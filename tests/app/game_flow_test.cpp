/*
 * Plays whole headless games and checks what they leave behind: stored values, active objects, the
 * log and the state of the car. Control goes in by three ways: script text given to the fixture,
 * touches fed to the input service, and direct steps of the engine. A test first boots the app,
 * then gets past the start-up into a level, and waits for a canvas object to become active before
 * it asks for the car. Game time moves only when a test steps or simulates the engine or a script
 * waits, so the time limits are in game seconds.
 */
#include "game_fixture.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "platform/ui/rect_transform.h"
#include "race/end_level_script.h"

#include <cmath>
#include <gtest/gtest.h>

namespace siren {
namespace {

using testkit::HeadlessGame;

// The autopilot is on by the fixture's default, so once the script has clicked into the level the
// car finishes with no input from the test.
TEST(GameFlow, FreshStoreMenuToFinishToNextLevel) {
    HeadlessGame game("flow");
    game.app->boot();
    auto r = game.run("wait 3.5\n"
                      "expect-scene DemoGlobalMap\n"
                      "expect-pref money 5000\n"
                      "expect-text MenuCanvas/MoneyPanel/MoneyText 5000\n"
                      "expect-active MenuCanvas/TOSPanel true\n"
                      "click MenuCanvas/TOSPanel/Accept\n"
                      "expect-active MenuCanvas/TOSPanel false\n"
                      "click MenuCanvas/GarageScreen/Play\n"
                      "click MenuCanvas/LevelPanel/Ramps\n"
                      "frames 2\n"
                      "expect-text MenuCanvas/LevelPanel/LevelsGrid/#0/Text LEVEL 1\n"
                      "click MenuCanvas/LevelPanel/LevelsGrid/#0\n"
                      "wait 1\n"
                      "expect-scene RampsScene\n"
                      "expect-pref current_selected_level0 0\n"
                      "expect-pref FREEROAM 0\n");
    ASSERT_TRUE(r.ok) << r.message;
    // A locked level cannot be clicked: that was checked by the grid's own tests; here the run.
    ASSERT_TRUE(game.run_until_active("ControlsCanvas/Ready", 1.0f));
    // Each limit counts from the moment the wait before it ended, so the three waits follow the
    // order of the race: ready, driving, finished.
    ASSERT_TRUE(game.run_until_active("ControlsCanvas/UiCanvas", 3.0f));
    ASSERT_TRUE(game.run_until_active("ControlsCanvas/EndScreen", 120.0f))
        << "the autopilot did not finish";
    // The script saw 5000 before the race, so the first finish must have added 1000.
    EXPECT_EQ(game.store().get_int("money"), 6000);
    EXPECT_EQ(game.store().get_int("0_level_locked_1"), 1);
    EXPECT_GE(game.store().get_int("city_level_stars_0"), 1);
    EXPECT_TRUE(game.engine().log().contains("Checkpoint 1"));

    // Next moves the stored index from 0 to 1. The index counts from zero and the object names
    // from one, so index 1 shows ramp_2.
    r = game.run("click ControlsCanvas/EndScreen/Next\n"
                 "wait 1.5\n"
                 "expect-scene RampsScene\n"
                 "expect-pref current_selected_level0 1\n"
                 "expect-active MegaRampParent/ramp_2 true\n");
    EXPECT_TRUE(r.ok) << r.message;
    // The scene holds the chosen level only: the first one went with the scene it was in.
    GameObject* ramps = game.engine().find("MegaRampParent");
    ASSERT_NE(ramps, nullptr);
    EXPECT_EQ(ramps->transform().child_count(), 1u);
}

// Each pass destroys its app before the next one opens the same folder, so what the second run
// knows of the first comes from the saved store. A balance of 10000 would mean the starting money
// was given twice.
TEST(GameFlow, TwoHeadlessRunsCountTwoSessionsAndKeepTheBalance) {
    const testkit::TempFolder folder("twice");
    const std::filesystem::path& dir = folder.path();
    for (int run = 0; run < 2; ++run) {
        CommandLine cl;
        cl.headless = true;
        cl.data_dir = dir.string();
        GameApp app(cl);
        app.boot();
        EXPECT_EQ(app.run_headless(5.0f), 0);
    }
    Log log;
    PrefStore store = PrefStore::open(dir, log);
    EXPECT_EQ(store.get_int("session_number"), 2);
    EXPECT_EQ(store.get_int("money"), 5000);
    const std::string dump = store.dump();
    // A dumped line is key, type and value parted by tabs. The newline in the searched text keeps
    // a value such as 20 from passing for 2.
    EXPECT_NE(dump.find("session_number\tint\t2\n"), std::string::npos);
    EXPECT_NE(dump.find("money\tint\t5000\n"), std::string::npos);
}

} // namespace
} // namespace siren

namespace siren {
namespace {

TEST(GameFlow, BackClosesTheLevelPanelAndPausesARace) {
    testkit::HeadlessGame game("back", false);
    game.app->boot();
    auto r =
        game.run("wait 3.5\nclick MenuCanvas/TOSPanel/Accept\nclick MenuCanvas/GarageScreen/Play\n"
                 "expect-active MenuCanvas/LevelPanel true\n"
                 "key Escape tap\nframes 1\n"
                 "expect-active MenuCanvas/LevelPanel false\n"
                 "expect-active MenuCanvas/GarageScreen true\n");
    ASSERT_TRUE(r.ok) << r.message;
    game.engine().load_scene("RampsScene");
    r = game.run("wait 3\nkey Escape tap\nframes 1\n"
                 "expect-active ControlsCanvas/PausePanel true\n");
    ASSERT_TRUE(r.ok) << r.message;
    // The pause works through the engine's time scale: 0 while the panel is open, and back to 1
    // after the second tap.
    EXPECT_EQ(game.engine().time_scale(), 0.0f);
    r = game.run("key Escape tap\nframes 1\nexpect-active ControlsCanvas/PausePanel false\n");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(game.engine().time_scale(), 1.0f);
}

TEST(GameFlow, HoldingTheOnScreenGasDrivesTheCarAndLettingGoStopsDriving) {
    testkit::HeadlessGame game("touch", false);
    game.app->boot();
    ASSERT_TRUE(game.run("wait 3.5\n").ok);
    game.engine().load_scene("RampsScene");
    ASSERT_TRUE(game.run_until_active("ControlsCanvas/UiCanvas", 8.0f));
    CarController* car = game.engine().service<CarSceneManager>().active_car();
    ASSERT_NE(car, nullptr);
    GameObject* gas = game.find("ControlsCanvas/UiCanvas/Gas");
    ASSERT_NE(gas, nullptr);
    // The centre is read before the buttons show and used after, so the test relies on the
    // rectangle staying the same while the button is hidden.
    const Vec2 at = gas->get<ui::RectTransform>()->screen_rect().center();
    Input& input = game.engine().service<Input>();
    // The buttons show once the player touches the screen; keyboard players never see them.
    game.engine().step(1.0f / 60.0f);
    EXPECT_FALSE(gas->active_self());
    // This first touch only makes the buttons appear. Press and release each get a step of their
    // own, so that a frame sees the finger down before it is lifted.
    input.feed_touch_down(0, {640.0f, 300.0f});
    game.engine().step(1.0f / 60.0f);
    input.feed_touch_up(0, {640.0f, 300.0f});
    game.engine().step(1.0f / 60.0f);
    ASSERT_TRUE(gas->active_self());
    // The finger stays down through the whole simulation, since no release is fed until after the
    // checks.
    input.feed_touch_down(0, at);
    game.engine().simulate(1.5f);
    EXPECT_EQ(car->input().throttle, 1.0f);
    EXPECT_GT(car->speed_kmh(), 10.0f);
    input.feed_touch_up(0, at);
    game.engine().simulate(0.1f);
    EXPECT_EQ(car->input().throttle, 0.0f);
}

// --autoplay stops the car at the finish: the end screen stays the only screen, the car comes
// to rest, and no fall, continue offer or lose panel follows. In each family and world.
TEST(Automation, TheAutopilotStopsTheCarAtTheFinish) {
    // World and level are indices from zero, so {1, 0, 3} is the fourth ramp level of the second
    // world.
    const struct { int world, type, level; } cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 3}, {2, 1, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "world " << c.world << " type " << c.type << " level " << c.level);
        HeadlessGame game("autopilot-stops");
        game.load_level(c.world, c.type, c.level);
        ASSERT_TRUE(game.run_until_active("ControlsCanvas/EndScreen", 240.0f));
        // Ten seconds on the end screen, as long as a player looks at it and more.
        for (int i = 0; i < 600; ++i) {
            // 600 steps of 1/60 second make the ten seconds. Checking after every step also
            // catches a panel that opens and closes again in between.
            game.engine().step(1.0f / 60.0f);
            ASSERT_FALSE(game.active("ControlsCanvas/ContinueOffer")) << "fell after the finish";
            ASSERT_FALSE(game.active("ControlsCanvas/LosePanel"));
        }
        EXPECT_TRUE(game.active("ControlsCanvas/EndScreen"));
        CarController* car = game.engine().service<CarSceneManager>().active_car();
        ASSERT_NE(car, nullptr);
        EXPECT_LT(car->speed_kmh(), 1.0f);
    }
}

// The script's drive command drives the car through the player's driver: the car moves on the
// throttle, turns on the steering and stops on the brake.
TEST(Automation, TheScriptsDriveCommandMovesTheCar) {
    HeadlessGame game("script-drive", false);
    game.load_level(0, 0, 0);
    ASSERT_TRUE(game.run_until_active("ControlsCanvas/UiCanvas", 8.0f));
    CarController* car = game.engine().service<CarSceneManager>().active_car();
    ASSERT_NE(car, nullptr);
    // The reference follows the car as it moves, while the start position and yaw are copies to
    // measure against.
    const Transform& t = car->transform();
    const Vec3 start = t.position();
    const float yaw0 = euler_from_quat(t.rotation()).y;
    // The three numbers are throttle, steering and brake. They stay in force during the wait, and
    // the throttle still reads 0.8 after the script has ended.
    auto r = game.run("drive 0.8 0 0\nwait 2\n");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_GT(car->speed_kmh(), 15.0f);
    EXPECT_GT(glm::distance(t.position(), start), 5.0f);
    EXPECT_FLOAT_EQ(car->input().throttle, 0.8f);
    r = game.run("drive 0.4 0.6 0\nwait 0.5\n");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_FLOAT_EQ(car->input().steer, 0.6f) << "the steering given, as it is";
    float turned = euler_from_quat(t.rotation()).y - yaw0;
    // Yaw wraps at a full circle, so the difference is brought back into -180 to 180. From 170 to
    // -175 it is -345, which becomes a right turn of 15.
    if (turned < -180.0f) turned += 360.0f;
    if (turned > 180.0f) turned -= 360.0f;
    EXPECT_GT(turned, 3.0f) << "a positive steer turns right";
    // Taken just before braking, so the check is relative: a car rolling at 10 must be below 6
    // after 0.6 seconds.
    const float rolling = car->forward_speed();
    r = game.run("drive 0 0 1\nwait 0.6\n");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_LT(car->forward_speed(), rolling * 0.6f) << "the brake slows the car";
}

// A stored level the world does not ship opens the nearest shipped level, with a warning, and
// that level becomes the one played; never an empty scene.
TEST(Automation, AStoredLevelOutsideTheShippedLevelsOpensTheNearestOne) {
    // A first game is started only to ask how many levels the world ships, so the cases follow
    // that number.
    HeadlessGame probe("level-count", false);
    const int count = probe.app->levels().world(1).count();
    ASSERT_GT(count, 3);
    const struct {
        int type, stored, opened;
    } cases[] = {{0, count + 37, count - 1}, {1, count, count - 1}, {0, -4, 0}, {1, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " stored " << c.stored);
        HeadlessGame game("level-outside", false);
        game.load_level(1, c.type, c.stored);
        game.engine().simulate(0.5f);
        const std::string key = "current_selected_level" + std::to_string(c.type);
        EXPECT_EQ(game.store().get_int(key), c.opened);
        // The warning counts worlds from one, so world index 1 is called world 2.
        const bool warned = game.engine().log().contains("is no level of world 2");
        EXPECT_EQ(warned, c.stored != c.opened);
        GameObject* family = game.find(c.type == 0 ? "MegaRampParent" : "BumpslevelParent");
        ASSERT_NE(family, nullptr);
        // Counting the active children catches both an empty scene and two levels shown at once.
        int shown = 0;
        for (Transform* level : family->transform().children())
            shown += level->game_object().active_self() ? 1 : 0;
        EXPECT_EQ(shown, 1) << "the scene shows a level";
        CarController* car = game.engine().service<CarSceneManager>().active_car();
        ASSERT_NE(car, nullptr);
        EXPECT_GT(car->transform().position().y, -5.0f) << "the car stands on the level";
    }
}

} // namespace
} // namespace siren

// The race as a player feels it, through the real game: ads that stop the clock, the keys that
// drive and never move the menu focus, Escape on each race screen, the throttle released at the
// finish, the HUD, and a recorded drive that replays to the same time at any frame rate.

#include "ads/ads_manager.h"
#include "game_fixture.h"
#include "platform/ads/ad_service.h"
#include "platform/audio/audio_mixer.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "race/end_level_script.h"
#include "race/race_hud.h"
#include "support/game_context.h"
#include "vehicle/player_driver.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace siren {
namespace {

using testkit::HeadlessGame;

// Plays races frame by frame in a headless game through the Race helper, which gets past the terms
// panel, loads the ramps scene and steps until a condition holds. A level is reached either by
// menu clicks, which the ad tests expect to raise an interstitial, or by loading the scene
// directly. Keys and touches are fed to the input service or sent as script text, and results are
// read from the level clock, the car, the HUD texts and the time scale. Recording and replay must
// both begin right after load_level, so that their timelines share a starting point. The settings
// test uses a separate game context instead of the helper.
constexpr float kFrame = 1.0f / 60.0f;

struct Race {
    explicit Race(const std::string& tag, bool autopilot = false) : game(tag, autopilot) {
        game.app->boot();
        EXPECT_TRUE(game.run("wait 3.5\nclick MenuCanvas/TOSPanel/Accept\n").ok);
    }
    // Straight into LEVEL 1 of the ramps, up to its first frame.
    void load_level(float dt = kFrame) {
        const int generation = game.engine().scene_generation();
        game.engine().load_scene("RampsScene");
        step_until([&] { return game.engine().scene_generation() > generation; }, 10.0f, dt);
    }
    // ... and on to the moment the driving controls show.
    void start_level(float dt = kFrame) {
        load_level(dt);
        step_until([&] { return game.active("ControlsCanvas/UiCanvas"); }, 10.0f, dt);
        game.engine().step(dt); // the HUD starts
    }
    bool step_until(const std::function<bool()>& done, float seconds, float dt = kFrame) {
        for (float t = 0.0f; t < seconds; t += dt) {
            if (done()) return true;
            game.engine().step(dt);
        }
        return done();
    }
    EndLevelScript& level() { return *game.find("ControlsCanvas")->get<EndLevelScript>(); }
    // The level click's interstitial now, not after the first finish and two minutes of play.
    void interstitials_at_once() {
        AdsManager::instance->interstitial_after_first_finish = false;
        AdsManager::instance->interstitial_first_seconds = 0.0f;
    }
    CarController* car() { return game.engine().service<CarSceneManager>().active_car(); }
    Input& input() { return game.engine().service<Input>(); }
    ui::EventSystem& events() { return game.engine().service<ui::UiSystem>().events(); }
    AdService& ads() { return game.engine().service<AdService>(); }
    std::string text(const std::string& path) {
        GameObject* o = game.find(path);
        return o && o->get<ui::Text>() ? o->get<ui::Text>()->text : "<none>";
    }
    HeadlessGame game;
};

TEST(RaceFeel, AnAdOnScreenHoldsTheCountdownTheClockAndThePhysicsAndClosingItResumes) {
    Race race("ad-pause");
    race.ads().settings().close_at_once = false; // a card on screen until the player closes it
    race.interstitials_at_once();
    ASSERT_TRUE(
        race.game
            .run("click MenuCanvas/GarageScreen/Play\nclick MenuCanvas/LevelPanel/Ramps\nframes 2\n"
                 "click MenuCanvas/LevelPanel/LevelsGrid/#0\n")
            .ok);
    ASSERT_TRUE(race.ads().covering()) << "the level click offers an interstitial";
    EXPECT_EQ(race.game.engine().time_scale(), 0.0f);
    EXPECT_TRUE(race.game.engine().service<AudioMixer>().paused());
    // The level loads behind the card (loading runs on real time) but its countdown stands still.
    race.game.engine().simulate(8.0f);
    EXPECT_EQ(race.game.engine().active_scene_name(), "RampsScene");
    EXPECT_FALSE(race.game.active("ControlsCanvas/Ready"));
    ASSERT_TRUE(race.game.run("click AdCard/Close\n").ok);
    EXPECT_EQ(race.game.engine().time_scale(), 1.0f);
    EXPECT_FALSE(race.game.engine().service<AudioMixer>().paused());
    ASSERT_TRUE(race.step_until([&] { return race.game.active("ControlsCanvas/UiCanvas"); }, 3.0f));

    // An ad in the middle of the drive: neither the clock nor the car moves under it.
    auto ad = race.ads().create_interstitial("mid-race");
    ad->load(AdRequest{});
    race.input().feed_key(Key::Up, true);
    race.game.engine().simulate(2.0f);
    ASSERT_GT(race.car()->speed_kmh(), 20.0f);
    ASSERT_TRUE(ad->is_loaded());
    const float clock = race.level().race_time();
    const Vec3 where = race.car()->transform().position();
    ad->show();
    race.game.engine().simulate(5.0f);
    EXPECT_EQ(race.level().race_time(), clock);
    EXPECT_EQ(race.car()->transform().position(), where);
    ASSERT_TRUE(race.game.run("click AdCard/Close\n").ok);
    race.game.engine().simulate(0.5f);
    EXPECT_GT(race.level().race_time(), clock);
}

// The issue players hit: the same drive scored by how long the ad stayed. Now it cannot.
TEST(RaceFeel, TheFinishTimeDoesNotDependOnHowLongTheAdStayedOnScreen) {
    float times[2] = {0.0f, 0.0f};
    const float ad_seconds[2] = {5.0f, 21.0f};
    for (int i = 0; i < 2; ++i) {
        Race race("ad-time-" + std::to_string(i), true);
        race.ads().settings().close_at_once = false;
        race.interstitials_at_once();
        ASSERT_TRUE(race.game
                        .run("click MenuCanvas/GarageScreen/Play\nclick "
                             "MenuCanvas/LevelPanel/Ramps\nframes 2\n"
                             "click MenuCanvas/LevelPanel/LevelsGrid/#0\n")
                        .ok);
        ASSERT_TRUE(race.ads().covering());
        race.game.engine().simulate(ad_seconds[i]);
        ASSERT_TRUE(race.game.run("click AdCard/Close\n").ok);
        ASSERT_TRUE(
            race.step_until([&] { return race.game.active("ControlsCanvas/EndScreen"); }, 120.0f));
        times[i] = race.level().race_time();
    }
    EXPECT_GT(times[0], 5.0f);
    EXPECT_EQ(times[0], times[1]);
}

TEST(RaceFeel, WhileDrivingTheArrowsDriveAndNeverMoveTheMenuFocus) {
    Race race("focus");
    race.start_level();
    // Navigation is switched off while the driving controls show; this is what keeps the arrow
    // keys away from the buttons.
    EXPECT_FALSE(race.events().navigation_enabled);
    race.input().feed_key(Key::Up, true);
    // Each key is held for 0.2 s and let go for 0.1 s while Up stays down, and the focus must be
    // empty after every one.
    for (Key k : {Key::Right, Key::Left, Key::Down, Key::Right}) {
        race.input().feed_key(k, true);
        race.game.engine().simulate(0.2f);
        race.input().feed_key(k, false);
        race.game.engine().simulate(0.1f);
        EXPECT_EQ(race.events().selected(), nullptr);
    }
    // The press gets a frame of its own before the release, so that it is seen. The half second
    // afterwards gives a wrongly opened pause panel time to appear.
    race.input().feed_key(Key::Enter, true);
    race.game.engine().step(kFrame);
    race.input().feed_key(Key::Enter, false);
    race.game.engine().simulate(0.5f);
    EXPECT_FALSE(race.game.active("ControlsCanvas/PausePanel"))
        << "Enter must not press the pause button";
    EXPECT_GT(race.car()->speed_kmh(), 8.0f) << "Up drives the car";
    EXPECT_EQ(race.game.engine().time_scale(), 1.0f);

    // Paused with Up still held: the held driving key does not pin the focus, the arrows move it.
    ASSERT_TRUE(
        race.game.run("key Escape tap\nframes 2\nkey Down tap\nframes 2\nkey Down tap\nframes 2\n")
            .ok);
    // Up has not been released since the start of the test, yet two Down taps after the pause must
    // bring the focus to Restart.
    ASSERT_NE(race.events().selected(), nullptr);
    EXPECT_EQ(race.events().selected()->game_object().name(), "Restart");
}

TEST(RaceFeel, EscapePausesClosesThePausePanelAndGoesFromTheEndScreenToTheGarage) {
    Race race("escape", true);
    race.start_level();
    ASSERT_TRUE(
        race.game.run("key Escape tap\nframes 1\nexpect-active ControlsCanvas/PausePanel true\n")
            .ok);
    EXPECT_EQ(race.game.engine().time_scale(), 0.0f);
    // On the pause panel the arrows move the focus, and only among its buttons.
    ASSERT_TRUE(race.events().navigation_enabled);
    // The focus is checked after every tap, since it could leave the panel on one press and come
    // back on the next.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(race.game.run("key Down tap\nframes 1\n").ok);
        ASSERT_NE(race.events().selected(), nullptr);
        EXPECT_TRUE(race.events().selected()->game_object().transform().is_child_of(
            race.game.find("ControlsCanvas/PausePanel")->transform()));
    }
    ASSERT_TRUE(
        race.game.run("key Escape tap\nframes 1\nexpect-active ControlsCanvas/PausePanel false\n")
            .ok);
    EXPECT_EQ(race.game.engine().time_scale(), 1.0f);
    EXPECT_FALSE(race.events().navigation_enabled);
    // The autopilot finishes; Escape on the end screen goes to the garage.
    ASSERT_TRUE(
        race.step_until([&] { return race.game.active("ControlsCanvas/EndScreen"); }, 120.0f));
    // One more frame after the end screen appears lets the navigation switch follow before it is
    // read.
    race.game.engine().step(kFrame);
    EXPECT_TRUE(race.events().navigation_enabled);
    const ScriptResult r = race.game.run("key Escape tap\nwait 1.5\nexpect-scene Garage\n");
    EXPECT_TRUE(r.ok) << r.message;
}

TEST(RaceFeel, AtTheFinishTheThrottleIsReleasedAndTheCarComesToRestWithUpStillHeld) {
    Race race("finish-brake");
    race.start_level();
    // No autopilot here, and Up is never released, so the zero throttle checked below has to come
    // from the game and not from the player.
    race.input().feed_key(Key::Up, true); // LEVEL 1 is a straight run
    ASSERT_TRUE(
        race.step_until([&] { return race.game.active("ControlsCanvas/EndScreen"); }, 60.0f));
    CarController* car = race.car();
    const float at_finish = car->speed_kmh();
    // A fast arrival is required first; a car that crept over the line would make the check for
    // rest meaningless.
    EXPECT_GT(at_finish, 30.0f);
    race.game.engine().simulate(0.1f);
    EXPECT_EQ(car->input().throttle, 0.0f);
    EXPECT_EQ(car->input().steer, 0.0f);
    race.game.engine().simulate(8.0f);
    EXPECT_LT(car->speed_kmh(), 2.0f) << "came in at " << at_finish << " km/h";
}

TEST(RaceFeel, TheHudShowsSpeedClockParBestAndCheckpointsAndTouchButtonsOnlyAfterATouch) {
    Race race("hud", true);
    race.start_level();
    GameObject* hud_object = race.game.find("ControlsCanvas/UiCanvas/Hud");
    ASSERT_NE(hud_object, nullptr);
    RaceHud& hud = *hud_object->get<RaceHud>();
    const std::string hud_path = "ControlsCanvas/UiCanvas/Hud/";
    EXPECT_EQ(race.text(hud_path + "ClockPanel/Best"), "BEST --");
    char par[32];
    char t[16];
    // The expected text is built with the HUD's own formatter, so this checks that the par time
    // reaches the label, not how a time is written.
    RaceHud::format_time(race.level().parTime, t, sizeof t);
    std::snprintf(par, sizeof par, "PAR %s", t);
    EXPECT_EQ(race.text(hud_path + "ClockPanel/Par"), par);
    // With no checkpoints the drive below could never count one, so the total is checked first.
    ASSERT_GT(hud.total(), 0);
    EXPECT_EQ(race.text(hud_path + "CheckpointPanel/Count"), "0 / " + std::to_string(hud.total()));
    // Keyboard and mouse players see no touch buttons (the level was reached with the mouse).
    EXPECT_FALSE(race.game.active("ControlsCanvas/UiCanvas/Gas"));
    EXPECT_FALSE(race.game.active("ControlsCanvas/UiCanvas/Left"));

    int sounds = 0;
    // Counts how often the checkpoint event fires; one checkpoint passed must give exactly one
    // call.
    hud.on_checkpoint.add_listener([&] { ++sounds; });
    bool flashed = false;
    ASSERT_TRUE(race.step_until(
        [&] {
            flashed = flashed || hud.flashing();
            return hud.passed() > 0;
        },
        60.0f));
    // The loop stops as soon as the count changes. One more frame lets the banner, counter and
    // clock texts catch up before they are read.
    race.game.engine().step(kFrame);
    EXPECT_TRUE(hud.flashing());
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(race.text(hud_path + "CheckpointPanel/Count"), "1 / " + std::to_string(hud.total()));
    EXPECT_EQ(race.text(hud_path + "CheckpointBanner"),
              "CHECKPOINT 1 / " + std::to_string(hud.total()));
    const int kmh = static_cast<int>(std::lround(race.car()->speed_kmh()));
    // Two km/h of slack, as the displayed figure need not be taken at the same moment as the car's
    // speed here.
    EXPECT_NEAR(std::stoi(race.text(hud_path + "Speedometer/Speed")), kmh, 2);
    RaceHud::format_time(race.level().race_time(), t, sizeof t);
    EXPECT_EQ(race.text(hud_path + "ClockPanel/Clock"), t);
    race.game.engine().simulate(1.5f);
    EXPECT_FALSE(hud.flashing());

    // A touch shows the buttons.
    race.input().feed_touch_down(0, {640.0f, 360.0f});
    race.game.engine().step(kFrame);
    race.input().feed_touch_up(0, {640.0f, 360.0f});
    race.game.engine().step(kFrame);
    EXPECT_TRUE(race.game.active("ControlsCanvas/UiCanvas/Gas"));
    // A key hides them again.
    race.input().feed_key(Key::F1, true);
    race.game.engine().step(kFrame);
    race.input().feed_key(Key::F1, false);
    EXPECT_FALSE(race.game.active("ControlsCanvas/UiCanvas/Gas"));

    // The finish stores the best time; the next run shows it.
    ASSERT_TRUE(race.step_until([&] { return race.level().isEnded; }, 120.0f));
    race.game.engine().step(kFrame);
    const float best = race.level().race_time();
    RaceHud::format_time(best, t, sizeof t);
    EXPECT_EQ(race.text(hud_path + "ClockPanel/Best"), std::string("BEST ") + t);
    // The store must hold the unrounded time, whereas the label above only has to match it as
    // formatted text.
    EXPECT_EQ(race.game.store().get_float("city_best_time_0_0"), best);
    // Starts the level afresh from its finished state. The label is read by path afterwards,
    // because `hud` refers to an object of the previous scene.
    race.start_level();
    EXPECT_EQ(race.text(hud_path + "ClockPanel/Best"), std::string("BEST ") + t);
}

// A drive recorded from keys fed frame by frame at 60 fps replays, key change by key change at
// the physics steps they were recorded at, to the same finish time at 30, 60 and 144 fps; also
// with a sliding car (the handbrake's rear grip at 0.3), whose slide must not depend on anything
// worked out per frame.
class KeyTimelineReplay : public ::testing::TestWithParam<float> {};

// The car's handbrake grip set as soon as the car is there (0: as it is).
void slide(Race& race, float grip) {
    if (grip <= 0.0f) return;
    if (CarController* car = race.car(); car && car->settings().handbrake_grip != grip) {
        CarSettings s = car->settings();
        s.handbrake_grip = grip;
        car->set_settings(s);
    }
}

TEST_P(KeyTimelineReplay, ARecordedKeyTimelineReplaysToTheSameFinishTimeAtAnyFrameRate) {
    const float grip = GetParam();
    KeyTimeline recording;
    float recorded_time = 0.0f;
    {
        Race race("record");
        race.load_level();
        slide(race, grip);
        Input& input = race.input();
        input.start_recording();
        race.step_until([&] { return race.game.active("ControlsCanvas/UiCanvas"); }, 10.0f);
        // A player: Up held, a nudge right and back left along the way, a short lift.
        struct Press {
            float from, to;
            Key key;
        };
        const Press presses[] = {{0.0f, 60.0f, Key::Up},   {2.0f, 2.15f, Key::Right},
                                 {2.5f, 2.65f, Key::Left}, {4.0f, 4.2f, Key::Space},
                                 {5.0f, 5.15f, Key::Left}, {5.4f, 5.55f, Key::Right}};
        float t = 0.0f;
        ASSERT_TRUE(race.step_until(
            [&] {
                for (const Key k : {Key::Up, Key::Left, Key::Right, Key::Space}) {
                    bool held = false;
                    for (const Press& p : presses)
                        held = held || (p.key == k && t >= p.from && t < p.to);
                    input.feed_key(k, held);
                }
                t += kFrame;
                slide(race, grip);
                return race.level().isEnded;
            },
            60.0f));
        recorded_time = race.level().race_time();
        recording = input.stop_recording();
    }
    EXPECT_GE(recording.events.size(), 10u);
    std::printf("recorded: %zu key changes, finish %.3f s\n", recording.events.size(),
                static_cast<double>(recorded_time));
    for (const float fps : {30.0f, 60.0f, 144.0f}) {
        Race race("replay-" + std::to_string(static_cast<int>(fps)));
        const float dt = 1.0f / fps;
        race.load_level(dt);
        slide(race, grip);
        race.input().play(recording);
        ASSERT_TRUE(race.step_until(
            [&] {
                slide(race, grip);
                return race.level().isEnded;
            },
            60.0f, dt))
            << fps << " fps";
        const float time = race.level().race_time();
        std::printf("replayed at %.0f fps: finish %.3f s\n", static_cast<double>(fps),
                    static_cast<double>(time));
        EXPECT_EQ(std::lround(time * 1000.0f), std::lround(recorded_time * 1000.0f))
            << fps << " fps";
    }
}

INSTANTIATE_TEST_SUITE_P(RaceFeel, KeyTimelineReplay, ::testing::Values(0.0f, 0.3f),
                         [](const ::testing::TestParamInfo<float>& c) {
                             return std::string(c.param > 0.0f ? "SlidingCar" : "TheCarAsItIs");
                         });

TEST(RaceFeel, TheControlsSectionSetsTheTouchButtonsAndTheSteeringRates) {
    GameSettings settings;
    std::vector<std::string> problems;
    parse_game_settings(
        "[controls]\ntouch_buttons = always\nsteer_ramp_up = 6\nsteer_ramp_back = 12\n", settings,
        problems);
    ASSERT_TRUE(problems.empty()) << problems.front();
    GameSettings bad;
    parse_game_settings(
        "[controls]\ntouch_buttons = sometimes\nsteer_ramp_up = 0\nsteer_ramp_back = fast\n", bad,
        problems);
    EXPECT_EQ(problems.size(), 3u);
    EXPECT_FALSE(bad.controls.always_show_touch);
    EXPECT_EQ(bad.controls.steer_ramp_up, 0.5f); // brought up to the lowest rate
    EXPECT_FALSE(bad.controls.steer_ramp_back);

    testkit::GameContext game({.settings = settings});
    game.load("RampsScene");
    game.simulate(3.0f);
    PlayerDriver* driver = game.engine.find_object_of_type<PlayerDriver>();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->steering.ramp_up_per_second, 6.0f);
    EXPECT_EQ(driver->steering.ramp_back_per_second, 12.0f);
    GameObject* gas = game.engine.find("ControlsCanvas/UiCanvas/Gas");
    ASSERT_NE(gas, nullptr);
    EXPECT_TRUE(gas->active_in_hierarchy()) << "always shown, with no touch yet";
}

} // namespace
} // namespace siren

// What the game's process keeps across runs and how its window loop is paced: the stored
// quality level, headless painting, the frame-rate limits.

#include "app/frame_pacer.h"
#include "game_fixture.h"
#include "platform/ui/ui_system.h"
#include "progress/saved_state.h"

#include <gtest/gtest.h>
#include <thread>

namespace siren {
namespace {

// A player's quality choice is the engine's level at every later start, whatever the menu's
// start-up does; the first start sets 1.
TEST(EngineQuality, StoredQualitySettingsIsRestoredAtEveryStart) {
    const testkit::TempFolder folder("quality");
    const auto& dir = folder.path();
    auto start = [&](std::optional<int> flag) {
        CommandLine cl;
        cl.headless = true;
        cl.data_dir = dir.string();
        cl.quality = flag;
        return std::make_unique<GameApp>(cl);
    };
    {
        auto app = start(std::nullopt);
        app->boot();
        ASSERT_EQ(app->run_headless(4.0f), 0);
        EXPECT_EQ(app->store().get_int(saved_state::kQualitySettings), 1) << "first run";
        EXPECT_EQ(app->engine().quality_level(), 1);
    }
    for (int chosen : {2, 0, 1}) {
        {
            auto app = start(std::nullopt);
            app->store().set_int(saved_state::kQualitySettings,
                                 chosen); // what the settings panel stores
            app->store().save();
        }
        auto app = start(std::nullopt);
        EXPECT_EQ(app->engine().quality_level(), chosen) << "restored before anything runs";
        app->boot();
        ASSERT_EQ(app->run_headless(4.0f), 0);
        EXPECT_EQ(app->engine().quality_level(), chosen) << "and kept through the menu's start-up";
    }
    auto app = start(0);
    EXPECT_EQ(app->engine().quality_level(), 0)
        << "--quality overrides the stored level for one run";
    app.reset();
}

// Headless, nothing shows: the UI builds no draw lists, yet clicks still reach the widgets
// (the level panel opens), and a screenshot's picture gets the UI painted for it.
TEST(EngineQuality, HeadlessPaintsNothingButStillTakesClicks) {
    testkit::HeadlessGame game("paint");
    game.app->boot();
    ASSERT_TRUE(
        game.run("wait 3.5\nclick MenuCanvas/TOSPanel/Accept\nclick MenuCanvas/GarageScreen/Play\n")
            .ok)
        << game.out.str();
    EXPECT_TRUE(game.active("MenuCanvas/LevelPanel"));
    auto* ui = &game.engine().service<ui::UiSystem>();
    EXPECT_FALSE(ui->painting());
    EXPECT_TRUE(ui->draw_data().lists.empty());
    ui->repaint();
    EXPECT_FALSE(ui->draw_data().lists.empty());
    EXPECT_GT(ui->draw_data().vertex_count, 0u);
}

TEST(FramePacer, NeverFasterThanTheDisplayTheTargetOrTheScene) {
    struct Case {
        int display, target, scene, expected;
    };
    const Case cases[] = {
        {60, 1000, 0, 60}, // the start-up's 1000 FPS request does not uncap the loop
        {144, 1000, 0, 144}, {60, 30, 0, 30}, // a lower target holds
        {60, 0, 0, 60},                       // no target
        {60, 1000, 30, 30},                   // the garage menu
        {20, 1000, 30, 20},                   // a slow display wins over the scene
        {60, -5, -1, 60},    {0, 0, 0, 1},    // a display that reports nothing still gives a rate
    };
    for (const Case& c : cases) {
        FramePacer pacer(FramePacerSettings{.display_rate = c.display});
        EXPECT_EQ(pacer.frame_rate_limit(c.target, c.scene), c.expected)
            << c.display << " Hz, target " << c.target << ", scene " << c.scene;
    }
}

TEST(FramePacer, AnIdleLimitHoldsOnceNothingHappenedForAWhileOrTheWindowIsOutOfSight) {
    using namespace std::chrono_literals;
    FramePacer pacer(FramePacerSettings{.display_rate = 60, .idle_after_seconds = 3.0});
    const auto t0 = FramePacer::Clock::now();
    pacer.note_activity(t0);
    EXPECT_EQ(pacer.frame_rate_limit(1000, 30, 10, t0 + 2900ms), 30); // touched a moment ago
    EXPECT_EQ(pacer.frame_rate_limit(1000, 30, 10, t0 + 3s), 10);     // left alone
    EXPECT_EQ(pacer.frame_rate_limit(1000, 0, 0, t0 + 10s), 60);      // a scene with no idle limit
    EXPECT_EQ(pacer.frame_rate_limit(1000, 0, 10, t0 + 10s), 10);
    EXPECT_EQ(pacer.frame_rate_limit(1000, 5, 10, t0 + 10s), 5); // the lower limit holds
    pacer.note_activity(t0 + 10s);                               // a key, a click, a new scene
    EXPECT_EQ(pacer.frame_rate_limit(1000, 30, 10, t0 + 11s), 30);
    pacer.set_in_sight(false); // hidden, minimised or without focus: idle at once
    EXPECT_EQ(pacer.frame_rate_limit(1000, 30, 10, t0 + 11s), 10);
    pacer.set_in_sight(true);
    EXPECT_EQ(pacer.frame_rate_limit(1000, 30, 10, t0 + 11s), 30);
}

TEST(FramePacer, IdleFramesStayWithinTheirCpuBudget) {
    using namespace std::chrono_literals;
    FramePacer pacer(FramePacerSettings{
        .display_rate = 60, .idle_after_seconds = 3.0, .idle_cpu_budget = 0.2, .min_idle_rate = 4});
    const auto t0 = FramePacer::Clock::now();
    pacer.note_activity(t0);
    pacer.note_frame_cost(0.010); // 10 ms a frame: 20 FPS would fit, the idle limit holds
    EXPECT_EQ(pacer.frame_rate_limit(1000, 30, 10, t0 + 5s), 10);
    for (int i = 0; i < 100; ++i)
        pacer.note_frame_cost(0.040); // 40 ms: 5 FPS fit
    EXPECT_NEAR(pacer.frame_cost(), 0.040, 1e-4);
    EXPECT_EQ(pacer.frame_rate_limit(1000, 30, 10, t0 + 5s), 5);
    EXPECT_EQ(pacer.frame_rate_limit(1000, 30, 10, t0 + 1s), 30) << "not idle: no budget";
    for (int i = 0; i < 100; ++i)
        pacer.note_frame_cost(0.200); // never below the minimum
    EXPECT_EQ(pacer.frame_rate_limit(1000, 30, 10, t0 + 5s), 4);
    pacer.note_frame_cost(-1.0); // not a cost: ignored
    pacer.note_frame_cost(1e9);
    EXPECT_NEAR(pacer.frame_cost(), 0.200, 1e-3);
}

// Left alone the garage sleeps a tenth of a second and more between frames; the player's first
// input ends that sleep at once, and the frames count on from then. A loop in use keeps its
// cadence whatever arrives (a mouse that sends a thousand moves a second does not speed it up).
TEST(FramePacer, AnIdleLoopWakesForTheFirstInputAndABusyOneKeepsItsCadence) {
    using namespace std::chrono_literals;
    using Clock = FramePacer::Clock;
    FramePacer pacer(FramePacerSettings{.display_rate = 60, .idle_after_seconds = 3.0});
    pacer.note_activity(Clock::now() - 10s); // left alone
    int calls = 0;
    Clock::time_point asked{};
    const FramePacer::Sleeper input_now = [&](Clock::time_point until) {
        ++calls;
        asked = until;
        pacer.note_activity(Clock::now()); // the event the sleeper took is the player's
        return true;
    };
    const auto first = pacer.wait(1); // a slow idle rate: a second between frames
    const auto woke = pacer.wait(1, input_now);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(asked, first + 1s) << "the sleep would have lasted until the next slow frame";
    EXPECT_LT(woke, asked) << "it ended at the input";
    // In use: the sleeper is not asked, the frame comes when it is due.
    const auto next = pacer.wait(100, input_now);
    EXPECT_EQ(calls, 1);
    EXPECT_GE(next, woke + 10ms) << "counted from the wake at the full rate";
    // Idle again, and nothing arrives: the frame comes at its time.
    pacer.note_activity(Clock::now() - 10s);
    const auto quiet_from = pacer.wait(50);
    const auto quiet = pacer.wait(50, [](Clock::time_point until) {
        std::this_thread::sleep_until(until);
        return false;
    });
    EXPECT_GE(quiet, quiet_from + 20ms);
}

TEST(FramePacer, ACallerDrivenLoopGetsAFrameOnlyWhenOneIsDue) {
    // The browser calls the frame on every display refresh (60 Hz here, a little early or
    // late); a scene limited to 30 FPS plays every second call, keeping the cadence.
    using namespace std::chrono_literals;
    FramePacer pacer;
    const auto t0 = FramePacer::Clock::now();
    ASSERT_TRUE(pacer.due(30, t0)) << "the first call plays";
    int played = 0;
    for (int i = 1; i <= 60; ++i) {
        const auto jitter = (i % 2 == 0) ? 1ms : -1ms;
        if (pacer.due(30, t0 + i * 16667us + jitter)) ++played;
    }
    EXPECT_EQ(played, 30);
    // A caller that fell behind by more than a frame counts again from now, without a burst.
    const auto late = t0 + 5s;
    ASSERT_TRUE(pacer.due(30, late));
    EXPECT_FALSE(pacer.due(30, late + 16ms));
    EXPECT_TRUE(pacer.due(30, late + 34ms));
}

} // namespace
} // namespace siren

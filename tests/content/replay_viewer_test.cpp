#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "race/end_level_script.h"
#include "race/ghost_car.h"
#include "race/race_hud.h"
#include "replay/replay.h"
#include "replay/replay_viewer.h"
#include "support/game_context.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace siren {
namespace {

using replay::ReplayViewer;
using replay::RunFile;

// Ramp level 1 of the city driven once by the autopilot, then watched in the replay viewer.
struct ReplayViewerTest : ::testing::Test {
    testkit::GameContext game{
        {.engine = {.scene_load_seconds = 0.1f, .seed = 3}, .autopilot = true}};
    std::shared_ptr<const RunFile> run;

    struct CarState {
        Vec3 position{0.0f};
        Quat rotation = quat_identity();
        Vec3 velocity{0.0f};
    };

    void SetUp() override {
        game.load("Boot");
        game.store.set_int("GameplayType", 0);
        game.store.set_int("current_selected_level0", 0);
        game.load("RampsScene");
        auto* level = game.engine.find_object_of_type<EndLevelScript>(true);
        ASSERT_NE(level, nullptr);
        for (int i = 0; i < 60 * 90 && !level->isEnded; ++i)
            game.engine.step(1.0f / 60.0f);
        ASSERT_TRUE(level->isEnded) << "the autopilot finishes the first level";
        game.engine.step(1.0f / 60.0f);
        const auto* system = game.engine.find_service<replay::ReplaySystem>();
        ASSERT_NE(system, nullptr);
        run = system->last_run();
        ASSERT_TRUE(run) << "the finished run is kept for WATCH REPLAY";
        ASSERT_GT(run->steps.size(), 600u);
    }

    /// Starts the run's playback and waits for its level scene; returns the viewer.
    ReplayViewer* watch() {
        const int generation = game.engine.scene_generation();
        replay::start_playback(game.engine, run);
        for (int i = 0; i < 600 && !(game.engine.scene_generation() > generation &&
                                     replay::playback(game.engine));
             ++i)
            game.engine.step(1.0f / 60.0f);
        return viewer();
    }
    ReplayViewer* viewer() { return game.engine.find_object_of_type<ReplayViewer>(); }
    EndLevelScript* level() { return game.engine.find_object_of_type<EndLevelScript>(true); }
    replay::RunPlayback* playback() { return replay::playback(game.engine); }
    CarState car() {
        CarState s;
        if (CarController* c = game.engine.service<CarSceneManager>().active_car()) {
            s.position = c->transform().position();
            s.rotation = c->transform().rotation();
            if (auto* body = c->game_object().get<Rigidbody>()) s.velocity = body->velocity();
        }
        return s;
    }
    /// Frames until the viewer has reached its moment (at most `limit`).
    void until_seeked(int limit = 1200) {
        for (int i = 0; i < limit; ++i) {
            ReplayViewer* v = viewer();
            if (v && v->active() && !v->seeking()) return;
            game.engine.step(1.0f / 60.0f);
        }
    }
};

void expect_same(const ReplayViewerTest::CarState& a, const ReplayViewerTest::CarState& b,
                 const std::string& what) {
    // The same physics steps from the same start give the same car, bit for bit.
    EXPECT_EQ(a.position, b.position) << what;
    EXPECT_EQ(a.velocity, b.velocity) << what;
    EXPECT_EQ(a.rotation, b.rotation) << what;
}

TEST_F(ReplayViewerTest, AScrubLandsOnTheCarPlayingStraightThroughGaveAtThatStep) {
    ReplayViewer* v = watch();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(playback(), nullptr);
    const std::uint32_t total = playback()->total_steps();
    const std::uint32_t late = total * 2 / 3;
    const std::uint32_t early = total / 4;
    // Straight through, one physics step a frame, noting the car at the two moments.
    CarState at_early, at_late;
    for (int i = 0; i < 60 * 120 && playback()->step() < late; ++i) {
        game.engine.step(0.02f);
        if (playback()->step() == early) at_early = car();
    }
    ASSERT_EQ(playback()->step(), late);
    at_late = car();

    // Back to the early moment: the level starts again and runs on to it in fast frames.
    v->Seek(static_cast<float>(early));
    until_seeked();
    ASSERT_NE(playback(), nullptr);
    EXPECT_EQ(playback()->step(), early);
    expect_same(car(), at_early, "scrubbed back");
    ASSERT_NE(viewer(), nullptr);
    EXPECT_FALSE(viewer()->seeking());

    // Ahead to the late one from there, in a few frames rather than in 20 s of play.
    const int generation = game.engine.scene_generation();
    viewer()->Seek(static_cast<float>(late));
    int frames = 0;
    for (; frames < 600 && viewer()->seeking(); ++frames)
        game.engine.step(1.0f / 60.0f);
    EXPECT_EQ(game.engine.scene_generation(), generation) << "ahead needs no new start";
    EXPECT_EQ(playback()->step(), late);
    EXPECT_LE(frames, static_cast<int>((late - early) / 100 + 3));
    expect_same(car(), at_late, "scrubbed ahead");
}

TEST_F(ReplayViewerTest, SpeedsAndPauseScaleThePlaybackAndTheViewsIncludeAnOrbit) {
    ReplayViewer* v = watch();
    ASSERT_NE(v, nullptr);
    game.engine.simulate(3.0f); // past the countdown
    struct Case {
        int speed;
        float scale;
    };
    for (const Case c : {Case{0, 0.25f}, Case{1, 0.5f}, Case{2, 1.0f}, Case{3, 2.0f}}) {
        v->SetSpeed(c.speed);
        EXPECT_FLOAT_EQ(game.engine.time_scale(), c.scale);
        const std::uint32_t before = playback()->step();
        game.engine.simulate(2.0f);
        // 50 steps a second of game time; a step either way for where the frames fall.
        EXPECT_NEAR(static_cast<double>(playback()->step() - before),
                    100.0 * static_cast<double>(c.scale), 1.0)
            << "x" << c.scale;
        if (playback()->done()) break;
    }
    v->SetSpeed(2);
    v->TogglePause();
    EXPECT_TRUE(v->paused());
    const std::uint32_t held = playback()->step();
    const CarState still = car();
    game.engine.simulate(1.0f);
    EXPECT_EQ(playback()->step(), held) << "paused: no step";
    expect_same(car(), still, "paused");
    v->TogglePause();
    EXPECT_FLOAT_EQ(game.engine.time_scale(), 1.0f);

    // The four race views and the orbit, which keeps the car in sight from all around.
    for (int i = 0; i < ReplayViewer::kViews; ++i) {
        v->SetView(i);
        EXPECT_EQ(v->view(), i);
    }
    game.engine.step(1.0f / 60.0f);
    auto* camera = game.engine.find_object_of_type<Camera>();
    ASSERT_NE(camera, nullptr);
    const Vec3 to_car = car().position - camera->transform().position();
    EXPECT_GT(glm::dot(glm::normalize(to_car), camera->transform().forward()), 0.95f)
        << "the orbit looks at the car";
    EXPECT_NEAR(glm::length(to_car), v->settings.orbit_distance, 1.5f);

    // EXIT runs on to the run's end: its end screen, and nothing paid or unlocked again.
    const int money = game.store.get_int("money");
    v->Exit();
    for (int i = 0; i < 600 && !level()->isEnded; ++i)
        game.engine.step(1.0f / 60.0f);
    ASSERT_TRUE(level()->isEnded) << "the replay reached the finish";
    EXPECT_TRUE(level()->endScreen->active_self());
    EXPECT_EQ(level()->payouts(), 0);
    game.engine.simulate(1.0f);
    EXPECT_EQ(game.store.get_int("money"), money) << "a replay's finish pays nothing";
    EXPECT_FLOAT_EQ(game.engine.time_scale(), 1.0f);
}

} // namespace
} // namespace siren

namespace siren {
namespace {

// The ghost of a kept best run: ramp level 1 driven by the autopilot twice, the first run kept
// as the best in a replays folder of the test's own.
struct GhostLevel : ::testing::TestWithParam<bool> {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("siren-ghost-test-" + std::to_string(::getpid()) + (GetParam() ? "-on" : "-off"));
    testkit::GameContext game{[] {
        testkit::GameContextOptions o{.engine = {.scene_load_seconds = 0.1f, .seed = 3},
                                      .autopilot = true};
        o.settings.race.ghost = GetParam();
        return o;
    }()};

    void SetUp() override {
        std::filesystem::remove_all(dir);
        game.engine.service<replay::ReplaySystem>().data_folder = dir;
        game.load("Boot");
        game.store.set_int("GameplayType", 0);
        game.store.set_int("current_selected_level0", 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    EndLevelScript* level() { return game.engine.find_object_of_type<EndLevelScript>(true); }
    Vec3 car() {
        CarController* c = game.engine.service<CarSceneManager>().active_car();
        return c ? c->transform().position() : Vec3(0.0f);
    }
};

TEST_P(GhostLevel, TheBestRunsGhostDrivesItStepForStepUnlessTheSettingHidesIt) {
    game.load("RampsScene");
    ASSERT_EQ(game.engine.find_object_of_type<GhostCar>(true), nullptr) << "no best run yet";
    for (int i = 0; i < 60 * 90 && !level()->isEnded; ++i)
        game.engine.step(1.0f / 60.0f);
    ASSERT_TRUE(level()->isEnded);
    game.engine.simulate(0.5f);

    game.load("RampsScene");
    GhostCar* ghost = game.engine.find_object_of_type<GhostCar>(true);
    const RaceHud* hud = game.engine.find_object_of_type<RaceHud>(true);
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->best_run.present) << "the kept best run: the splits compare with it";
    EXPECT_EQ(hud->best_run.split_ms.size(), 3u) << "its three checkpoints";
    if (!GetParam()) {
        EXPECT_EQ(ghost, nullptr) << "[race] ghost = false: no ghost";
        return;
    }
    ASSERT_NE(ghost, nullptr);
    EXPECT_FALSE(ghost->track.empty());
    // The same autopilot drives the same run: at every sample the ghost stands where the car
    // does (the track keeps centimetres), so both count their steps from the same one.
    int compared = 0;
    float worst = 0.0f;
    for (int i = 0; i < 50 * 30 && !level()->isEnded; ++i) {
        game.engine.step(0.02f); // one physics step a frame
        const std::uint64_t steps = game.engine.service<Input>().scene_steps();
        if (steps == 0 || (steps - 1) % replay::kStepsPerGhostSample != 0) continue;
        worst = std::max(worst, glm::length(ghost->transform().position() - car()));
        ++compared;
    }
    EXPECT_GT(compared, 100);
    EXPECT_LT(worst, 0.02f) << "metres between the ghost and the car at a sample";
    // No collider, no shadow: a picture only.
    EXPECT_EQ(ghost->game_object().get_in_children<Collider>(true), nullptr);
    std::vector<MeshRenderer*> parts;
    ghost->game_object().get_all_in_children(parts);
    ASSERT_FALSE(parts.empty());
    for (MeshRenderer* r : parts) {
        EXPECT_FALSE(r->cast_shadows());
        EXPECT_TRUE(r->shared_material()->is_transparent());
    }
}

INSTANTIATE_TEST_SUITE_P(Setting, GhostLevel, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "Shown" : "Hidden";
                         });

} // namespace
} // namespace siren

#include "content/ghost_car_builder.h"
#include "content/police_car.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/ui/text.h"
#include "race/end_level_script.h"
#include "race/ghost_car.h"
#include "race/race_hud.h"
#include "race/race_splits.h"
#include "support/game_context.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace siren {
namespace {

constexpr float kDt = 0.1f; // the pose track's 10 samples a second

// A car thrown off a ramp: constant speed forward, a parabola under gravity.
Vec3 thrown(float t) {
    return {2.0f + 0.5f * t, 1.0f + 9.0f * t - 0.5f * 9.81f * 1.9f * t * t, 30.0f * t};
}

std::vector<GhostPose> sample(float seconds, Vec3 (*path)(float)) {
    std::vector<GhostPose> track;
    for (int k = 0; static_cast<float>(k) * kDt <= seconds + 1e-4f; ++k)
        track.push_back({path(static_cast<float>(k) * kDt), quat_identity()});
    return track;
}

void expect_near(Vec3 a, Vec3 b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST(GhostPose, FollowsAJumpBetweenItsSamplesAndHoldsTheEndsOutsideThem) {
    const auto track = sample(2.0f, thrown);
    // Between the samples, at times no sample holds: on the parabola itself (a cubic through
    // the neighbours meets a parabola exactly), not on the chords, which cut under it by up to
    // g * dt^2 / 8 = 2.3 cm.
    for (float t : {0.13f, 0.55f, 0.999f, 1.27f, 1.85f})
        expect_near(GhostCar::pose_at(track, kDt, t).position, thrown(t), 2e-3f,
                    "t = " + std::to_string(t));
    // The first and last segments have one neighbour: at full speed still (not slowed into
    // the start), within what a chord would be off.
    expect_near(GhostCar::pose_at(track, kDt, 0.05f).position, thrown(0.05f), 0.025f, "start");
    expect_near(GhostCar::pose_at(track, kDt, 1.95f).position, thrown(1.95f), 0.025f, "end");
    // Before the start the ghost waits on the grid; after its finish it stays there.
    expect_near(GhostCar::pose_at(track, kDt, -1.0f).position, thrown(0.0f), 1e-5f, "before");
    expect_near(GhostCar::pose_at(track, kDt, 50.0f).position, thrown(2.0f), 1e-4f, "after");
    // No track (no best run): the default pose, nothing read out of range.
    expect_near(GhostCar::pose_at({}, kDt, 1.0f).position, Vec3(0.0f), 0.0f, "empty");
    // A track of one sample stands still.
    const GhostPose one[] = {{{4.0f, 5.0f, 6.0f}, quat_identity()}};
    expect_near(GhostCar::pose_at(one, kDt, 3.0f).position, {4.0f, 5.0f, 6.0f}, 0.0f, "one");
}

TEST(GhostPose, TurnsTheShortWayAndJumpsAtARespawnWithoutSmoothingIt) {
    std::vector<GhostPose> track(4);
    for (int k = 0; k < 4; ++k) {
        track[static_cast<std::size_t>(k)].position = {0.0f, 0.0f, 2.0f * static_cast<float>(k)};
        track[static_cast<std::size_t>(k)].rotation =
            quat_from_euler({0.0f, 30.0f * static_cast<float>(k), 0.0f});
    }
    // Halfway from 30° to 60° of yaw: 45°, the car's forward axis between the two.
    const Quat half = GhostCar::pose_at(track, kDt, 0.15f).rotation;
    const Vec3 forward = half * kForward;
    EXPECT_NEAR(std::atan2(forward.x, forward.z) * kRadToDeg, 45.0f, 0.01f);

    // The best run fell and was put back 200 m away between samples 1 and 2.
    track[2].position = {200.0f, 0.0f, 0.0f};
    track[3].position = {200.0f, 0.0f, 2.0f};
    // Across the jump: one place or the other, never on the way between them.
    expect_near(GhostCar::pose_at(track, kDt, 0.14f).position, track[1].position, 0.0f, "before");
    expect_near(GhostCar::pose_at(track, kDt, 0.16f).position, track[2].position, 0.0f, "after");
    // Beside it the curve ignores the far side: straight and even as driven.
    expect_near(GhostCar::pose_at(track, kDt, 0.08f).position, {0.0f, 0.0f, 1.6f}, 1e-4f, "near");
    expect_near(GhostCar::pose_at(track, kDt, 0.05f).position, {0.0f, 0.0f, 1.0f}, 1e-5f, "ahead");
    expect_near(GhostCar::pose_at(track, kDt, 0.25f).position, {200.0f, 0.0f, 1.0f}, 1e-4f, "on");
}

TEST(Splits, ShowTheSignTheColourAndTwoDecimalsOfTheDifference) {
    struct Case {
        std::int64_t delta_ms;
        bool minus_sign;
        const char* text;
        SplitSign sign;
    };
    const Case cases[] = {
        {-420, true,
         "\xE2\x88\x92"
         "0.42",
         SplitSign::Ahead},
        {-420, false, "-0.42", SplitSign::Ahead},
        {1100, true, "+1.10", SplitSign::Behind},
        {0, true, "0.00", SplitSign::Even},
        // Rounded to the hundredth first: what shows as 0.00 is even, never "+0.00" in red.
        {4, true, "0.00", SplitSign::Even},
        {-4, true, "0.00", SplitSign::Even},
        {5, true, "+0.01", SplitSign::Behind},
        {-5, false, "-0.01", SplitSign::Ahead},
        {59994, true, "+59.99", SplitSign::Behind},
        {59995, true, "+1:00.00", SplitSign::Behind},
        {-754321, false, "-12:34.32", SplitSign::Ahead},
        // Far beyond any run: held at the clock's limit, the text still fits.
        {INT64_MAX, true, "+999:59.99", SplitSign::Behind},
        {INT64_MIN + 1, false, "-999:59.99", SplitSign::Ahead},
    };
    for (const Case& c : cases) {
        char out[16];
        EXPECT_EQ(format_time_split(c.delta_ms, c.minus_sign, out, sizeof out), c.sign)
            << c.delta_ms;
        EXPECT_STREQ(out, c.text) << c.delta_ms;
    }
    // A buffer too small is cut and terminated, never overrun.
    char tiny[4] = {'x', 'x', 'x', 'x'};
    format_time_split(-123456, true, tiny, sizeof tiny);
    EXPECT_EQ(tiny[3], '\0');

    const Color ahead = split_color(SplitSign::Ahead);
    const Color behind = split_color(SplitSign::Behind);
    EXPECT_GT(ahead.g, ahead.r + 0.4f);   // green
    EXPECT_GT(behind.r, behind.g + 0.4f); // red
    EXPECT_EQ(split_color(SplitSign::Even), Color::white());
}

TEST(Splits, ComparePassedCheckpointsInOrderAndTheFinishByTheLevelsRule) {
    const std::vector<std::uint32_t> best = {5000, 11200, 18040};
    char out[24];
    SplitSign sign = SplitSign::Even;
    EXPECT_TRUE(format_checkpoint_split(best, 0, 4580, true, out, sizeof out, &sign));
    EXPECT_STREQ(out, "\xE2\x88\x92"
                      "0.42");
    EXPECT_EQ(sign, SplitSign::Ahead);
    EXPECT_TRUE(format_checkpoint_split(best, 2, 19140, true, out, sizeof out, &sign));
    EXPECT_STREQ(out, "+1.10");
    // The best run never passed a fourth checkpoint (it respawned past it): nothing to show.
    EXPECT_FALSE(format_checkpoint_split(best, 3, 20000, true, out, sizeof out, &sign));
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(format_checkpoint_split({}, 0, 20000, true, out, sizeof out));
    EXPECT_FALSE(format_checkpoint_split(best, -1, 20000, true, out, sizeof out));

    // Ramp levels: time only, whatever the hits.
    EXPECT_EQ(format_finish_split(GameplayType::Ramps, 30000, 3, 31000, 0, false, out, sizeof out),
              SplitSign::Ahead);
    EXPECT_STREQ(out, "-1.00");
    // Bump levels: fewer hits win even when slower; the same hits fall back to time.
    EXPECT_EQ(format_finish_split(GameplayType::Bumps, 40000, 1, 31000, 2, true, out, sizeof out),
              SplitSign::Ahead);
    EXPECT_STREQ(out, "\xE2\x88\x92"
                      "1 HIT");
    EXPECT_EQ(format_finish_split(GameplayType::Bumps, 30000, 3, 31000, 1, false, out, sizeof out),
              SplitSign::Behind);
    EXPECT_STREQ(out, "+2 HITS");
    EXPECT_EQ(format_finish_split(GameplayType::Bumps, 31000, 1, 31000, 1, false, out, sizeof out),
              SplitSign::Even);
    EXPECT_STREQ(out, "0.00");
}

} // namespace
} // namespace siren

namespace siren {
namespace {

// Ramp level 1 of the city driven by the autopilot, the HUD's split label watched at every
// checkpoint pass and at the finish.
struct SplitRun : ::testing::Test {
    testkit::GameContext game{{.engine = {.scene_load_seconds = 0.1f, .seed = 3},
                               .settings = {.ads = {.latency_seconds = 0.5f}},
                               .autopilot = true}};
    struct Pass {
        std::uint32_t ms = 0; // the race clock when the HUD saw it
        bool shown = false;
        std::string text;
        Color color;
    };
    std::vector<Pass> passes;
    Pass finish;
    std::string end_text;
    std::uint32_t finish_ms = 0;

    RaceHud& start() {
        game.load("Boot");
        game.store.set_int("GameplayType", 0);
        game.store.set_int("current_selected_level0", 0);
        game.load("RampsScene");
        RaceHud* hud = game.engine.find_object_of_type<RaceHud>(true);
        EXPECT_NE(hud, nullptr);
        return *hud;
    }
    void drive(RaceHud& hud) {
        passes.clear();
        int seen = 0;
        for (int i = 0; i < 60 * 90 && !hud.level->isEnded; ++i) {
            game.engine.step(1.0f / 60.0f);
            if (hud.passed() > seen) {
                seen = hud.passed();
                passes.push_back(
                    {static_cast<std::uint32_t>(std::lround(hud.level->race_time() * 1000.0f)),
                     hud.split->game_object().active_in_hierarchy(), hud.split->text,
                     hud.split->color});
            }
        }
        ASSERT_TRUE(hud.level->isEnded) << "the autopilot finishes the first level";
        game.engine.step(1.0f / 60.0f);
        finish_ms = static_cast<std::uint32_t>(std::lround(hud.level->race_time() * 1000.0f));
        finish = {finish_ms, hud.split->game_object().active_in_hierarchy(), hud.split->text,
                  hud.split->color};
        end_text = hud.end_split ? hud.end_split->text : "<no end-screen split>";
    }
};

TEST_F(SplitRun, NoBestRunShowsNoSplitAndABestRunSplitsEveryCheckpointAndTheFinish) {
    RaceHud& first = start();
    EXPECT_FALSE(first.best_run.present);
    EXPECT_EQ(game.engine.find_object_of_type<GhostCar>(true), nullptr) << "no best run, no ghost";
    drive(first);
    const std::vector<Pass> driven = passes;
    ASSERT_GE(driven.size(), 3u);
    for (const Pass& p : driven)
        EXPECT_FALSE(p.shown) << "no split without a best run, at " << p.ms << " ms";
    EXPECT_FALSE(finish.shown);
    EXPECT_EQ(end_text, "");

    // The same drive again against a best run 0.42 s slower at the first checkpoint, 1.10 s
    // faster at the second, that never passed the third, and finished 0.42 s later.
    RaceHud& hud = start();
    hud.best_run.present = true;
    hud.best_run.split_ms = {driven[0].ms + 420, driven[1].ms - 1100};
    hud.best_run.time_ms = finish_ms + 420;
    drive(hud);
    ASSERT_EQ(passes.size(), driven.size());
    EXPECT_TRUE(passes[0].shown);
    EXPECT_EQ(passes[0].text, "\xE2\x88\x92"
                              "0.42");
    EXPECT_EQ(passes[0].color, split_color(SplitSign::Ahead));
    EXPECT_TRUE(passes[1].shown);
    EXPECT_EQ(passes[1].text, "+1.10");
    EXPECT_EQ(passes[1].color, split_color(SplitSign::Behind));
    // The third has nothing to compare: the label keeps the second's until it fades.
    EXPECT_EQ(passes[2].text, "+1.10");
    // The finish split shows on the end screen, over the HUD (whose own would show through).
    EXPECT_EQ(end_text, "\xE2\x88\x92"
                        "0.42");
    EXPECT_FALSE(finish.shown);
}

// Overlapping the camera the ghost is wholly faded out and draws nothing at all (neither its
// depth nor its colour); 20 m ahead it is drawn, with its colour's alpha.
TEST_F(SplitRun, TheGhostDrawsNothingWhileWhollyFadedOut) {
    start();
    game.engine.step(1.0f / 60.0f);
    const RenderSystem& render = game.engine.service<RenderSystem>();
    ASSERT_FALSE(render.cameras().empty());
    const Transform& eye = render.cameras().front()->transform();
    const Vec3 ahead = eye.position() + eye.forward() * 20.0f;
    for (const auto& [place, drawn] : {std::pair{eye.position(), false}, {ahead, true}}) {
        GhostCar& ghost =
            build_ghost_car(game.engine, police_car_spec(0), {{place, quat_identity()}}, kDt);
        game.engine.step(1.0f / 60.0f);
        ASSERT_TRUE(ghost.shape);
        EXPECT_EQ(ghost.shape->enabled(), drawn);
        EXPECT_EQ(ghost.material->color().a > 0.0f, drawn);
        game.engine.destroy(ghost.game_object());
        game.engine.step(1.0f / 60.0f);
    }
}

} // namespace
} // namespace siren

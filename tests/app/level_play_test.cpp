#include "app/replay_run.h"
#include "game_fixture.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "progress/career_manager.h"
#include "race/check_point.h"
#include "race/end_level_script.h"
#include "race/player_reposition.h"
#include "replay/replay.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace siren {
namespace {

using testkit::HeadlessGame;

struct LevelRun {
    std::string file;
    int type = 0;
    bool finished = false;
    bool fell = false;
    float time = 0.0f;
    float par = 0.0f;
    int stars = 0;
    int checkpoints = 0;
    int checkpoints_passed = 0;
    Vec3 last_position{0.0f}; ///< where the car was when the run ended
    /// The run the level's recorder kept (null when it kept none).
    std::shared_ptr<const replay::RunFile> recorded;
};

// Steps the level scene at the given frame time until the end screen shows or `seconds` of game
// time have passed. The physics runs at its own fixed step; the frame time changes how the
// fixed steps fall between frames (and when the start countdown ends), as on real displays.
bool run_until_end_screen(HeadlessGame& game, float frame_dt, float seconds) {
    const double end = game.engine().time().time + static_cast<double>(seconds);
    while (game.engine().time().time < end) {
        game.engine().step(frame_dt);
        if (game.active("ControlsCanvas/EndScreen")) return true;
    }
    return false;
}

LevelRun play(int world, int type, const LevelData& level, float frame_dt) {
    HeadlessGame game("level");
    game.load_level(world, type, level.index);
    LevelRun run;
    run.type = type;
    run.file = level.file_name.substr(level.file_name.find_last_of('/') + 1);
    run.par = level.par_time;
    run.finished = run_until_end_screen(game, frame_dt, level.par_time * 3.0f + 10.0f);
    if (auto* els = game.engine().find_object_of_type<EndLevelScript>()) {
        run.time = els->race_time();
        run.stars = els->stars_earned();
    }
    if (CarController* car = game.engine().service<CarSceneManager>().active_car())
        run.last_position = car->transform().position();
    std::vector<PlayerReposition*> fails;
    game.engine().find_objects_of_type<PlayerReposition>(fails);
    for (auto* f : fails)
        run.fell |= f->falls > 0;
    std::vector<CheckPoint*> gates;
    game.engine().find_objects_of_type<CheckPoint>(gates);
    run.checkpoints = static_cast<int>(gates.size());
    for (auto* g : gates)
        run.checkpoints_passed += g->passed;
    game.engine().step(frame_dt); // the recorder keeps the run in the frame after the end
    run.recorded = game.engine().service<replay::ReplaySystem>().last_run();
    return run;
}

// Every shipped level, driven by the autopilot from the countdown to the end screen: no fall,
// every checkpoint, and on ramp levels a time worth 2 stars or more (the par times stay within
// reach of a clean run). One case per world and family, so that ctest runs them side by side;
// the city is also driven at the frame rate of a slow and of a fast display. Each run's
// recording then drives the level again at 30, 60 and 144 frames a second, in a game of its
// own, and must give the same time and hits to the step: nothing a frame does reaches the car.
struct PlayCase {
    int world;
    int type;
    int fps;
};

class LevelPlay : public ::testing::TestWithParam<PlayCase> {};

TEST_P(LevelPlay, TheAutopilotFinishesEveryLevel) {
    const PlayCase c = GetParam();
    const float frame_dt = 1.0f / static_cast<float>(c.fps);
    std::vector<LevelRun> runs;
    HeadlessGame probe("levels-probe");
    const WorldLevels& levels = probe.app->levels().world(c.world);
    const auto& list = c.type == 0 ? levels.ramps : levels.bumps;
    ASSERT_EQ(list.size(), 20u);
#ifdef SIREN_LEVEL_PLAY_SAMPLE
    // The sanitizer build: LEVEL 1, 10 and 20 of each world and family.
    for (const std::size_t i : {std::size_t{0}, std::size_t{9}, std::size_t{19}})
        runs.push_back(play(c.world, c.type, list[i], frame_dt));
#else
    for (const LevelData& level : list)
        runs.push_back(play(c.world, c.type, level, frame_dt));
#endif

    std::printf("\nworld %d, %s, %d frames per second\n%-14s %8s %8s %6s %12s %s\n", c.world + 1,
                c.type == 0 ? "ramps" : "bumps", c.fps, "level", "time s", "par s", "stars",
                "checkpoints", "result");
    for (const auto& r : runs)
        std::printf("%-14s %8.2f %8.1f %6d %7d/%-4d %s\n", r.file.c_str(),
                    static_cast<double>(r.time), static_cast<double>(r.par), r.stars,
                    r.checkpoints_passed, r.checkpoints,
                    r.finished ? (r.fell ? "finished (fell once)" : "finished")
                               : (r.fell ? "FELL OFF" : "DID NOT FINISH"));
    for (const auto& r : runs) {
        EXPECT_TRUE(r.finished) << r.file << ": the car stopped at (" << r.last_position.x << ", "
                                << r.last_position.y << ", " << r.last_position.z << ")";
        EXPECT_FALSE(r.fell) << r.file;
        EXPECT_EQ(r.checkpoints_passed, r.checkpoints) << r.file;
        if (r.type == 0) {
            EXPECT_GE(r.stars, 2) << r.file << ": " << r.time << " s against a par of " << r.par
                                  << " s";
        }
        ASSERT_TRUE(r.recorded) << r.file << ": no run was recorded";
        for (const float fps : {30.0f, 60.0f, 144.0f}) {
            HeadlessGame again("level-replay", /*autopilot=*/false);
            again.app->boot();
            const VerifyOutcome v = verify_run(*again.app, *r.recorded, 1.0f / fps);
            EXPECT_TRUE(v.reproduced)
                << r.file << " recorded at " << c.fps << " fps, replayed at " << fps
                << " fps: " << v.replayed.time_ms << " ms, " << v.replayed.hits
                << " hits; recorded " << r.recorded->result.time_ms << " ms, "
                << r.recorded->result.hits << " hits";
            EXPECT_FALSE(v.first_difference)
                << r.file << " at " << fps << " fps leaves the recording at step "
                << v.first_difference.value_or(0);
        }
    }
}

const PlayCase kPlayCases[] = {{0, 0, 60}, {0, 1, 60}, {1, 0, 60}, {1, 1, 60},  {2, 0, 60},
                               {2, 1, 60}, {0, 0, 30}, {0, 1, 30}, {0, 0, 144}, {0, 1, 144}};

std::string play_case_name(const ::testing::TestParamInfo<PlayCase>& c) {
    static const char* const kWorlds[] = {"City", "Desert", "Snow"};
    return std::string(kWorlds[c.param.world]) + (c.param.type == 0 ? "Ramps" : "Bumps") +
           std::to_string(c.param.fps) + "fps";
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, LevelPlay, ::testing::ValuesIn(kPlayCases), play_case_name);

} // namespace
} // namespace siren

#include <gtest/gtest.h>

#include <cstdio>

#include "game_fixture.h"
#include "race/end_level_script.h"
#include "race/check_point.h"
#include "race/player_reposition.h"

namespace siren {
namespace {

using testing_game::HeadlessGame;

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

LevelRun play(int type, const LevelData& level, float frame_dt) {
    HeadlessGame game("level");
    game.app->boot();
    game.engine().simulate(3.5f);
    game.store().set_int("GameplayType", type);
    game.store().set_int("current_selected_level" + std::to_string(type), level.index);
    game.engine().load_scene("RampsScene");
    LevelRun run;
    run.type = type;
    run.file = level.file_name.substr(level.file_name.find_last_of('/') + 1);
    run.par = level.par_time;
    run.finished = run_until_end_screen(game, frame_dt, level.par_time * 3.0f + 10.0f);
    if (auto* els = game.engine().find_object_of_type<EndLevelScript>()) {
        run.time = els->race_time();
        run.stars = els->stars_earned();
    }
    std::vector<PlayerReposition*> fails;
    game.engine().find_objects_of_type<PlayerReposition>(fails);
    for (auto* f : fails) run.fell |= f->falls > 0;
    std::vector<CheckPoint*> gates;
    game.engine().find_objects_of_type<CheckPoint>(gates);
    run.checkpoints = static_cast<int>(gates.size());
    for (auto* g : gates) run.checkpoints_passed += g->passed;
    return run;
}

// Every shipped level, driven by the autopilot from the countdown to the end screen, at the
// frame rate of a slow, a common and a fast display: no fall, every checkpoint, and on ramp
// levels a time worth 2 stars or more (the par times stay within reach of a clean run).
class AtFrameRate : public ::testing::TestWithParam<int> {};

TEST_P(AtFrameRate, TheAutopilotFinishesEveryLevel) {
    const float frame_dt = 1.0f / static_cast<float>(GetParam());
    std::vector<LevelRun> runs;
    HeadlessGame probe("levels-probe");
    const LevelCatalog& catalog = probe.app->levels();
    ASSERT_FALSE(catalog.ramps.empty());
    ASSERT_FALSE(catalog.bumps.empty());
    for (int type : {0, 1})
        for (const LevelData& level : type == 0 ? catalog.ramps : catalog.bumps)
            runs.push_back(play(type, level, frame_dt));

    std::printf("\n%d frames per second\n%-14s %8s %8s %6s %12s %s\n", GetParam(), "level", "time s", "par s",
                "stars", "checkpoints", "result");
    for (const auto& r : runs)
        std::printf("%-14s %8.2f %8.1f %6d %7d/%-4d %s\n", r.file.c_str(), static_cast<double>(r.time),
                    static_cast<double>(r.par), r.stars, r.checkpoints_passed, r.checkpoints,
                    r.finished ? (r.fell ? "finished (fell once)" : "finished") : (r.fell ? "FELL OFF" : "DID NOT FINISH"));
    for (const auto& r : runs) {
        EXPECT_TRUE(r.finished) << r.file;
        EXPECT_FALSE(r.fell) << r.file;
        EXPECT_EQ(r.checkpoints_passed, r.checkpoints) << r.file;
        if (r.type == 0) {
            EXPECT_GE(r.stars, 2) << r.file << ": " << r.time << " s against a par of " << r.par << " s";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, AtFrameRate, ::testing::Values(30, 60, 144),
                         [](const ::testing::TestParamInfo<int>& rate) {
                             return std::to_string(rate.param) + "fps";
                         });

} // namespace
} // namespace siren

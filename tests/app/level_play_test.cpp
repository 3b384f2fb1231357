#include <gtest/gtest.h>

#include <cstdio>

#include "game_fixture.h"
#include "race/end_level_script.h"
#include "race/race_markers.h"

namespace siren {
namespace {

using testing_game::HeadlessGame;

struct LevelRun {
    std::string file;
    bool finished = false;
    bool fell = false;
    float time = 0.0f;
    float par = 0.0f;
    int stars = 0;
    int checkpoints = 0;
    int checkpoints_passed = 0;
};

// Every shipped level, driven by the autopilot from the countdown to the end screen.
TEST(ShippedLevels, TheAutopilotFinishesEveryLevel) {
    std::vector<LevelRun> runs;
    HeadlessGame probe("levels-probe");
    const LevelCatalog& catalog = probe.app->levels();
    ASSERT_FALSE(catalog.ramps.empty());
    ASSERT_FALSE(catalog.bumps.empty());
    for (int type : {0, 1}) {
        const auto& list = type == 0 ? catalog.ramps : catalog.bumps;
        for (const LevelData& level : list) {
            HeadlessGame game("level");
            game.app->boot();
            game.engine().simulate(3.5f);
            game.store().set_int("GameplayType", type);
            game.store().set_int("current_selected_level" + std::to_string(type), level.index);
            game.engine().load_scene("RampsScene");
            LevelRun run;
            run.file = level.file_name.substr(level.file_name.find_last_of('/') + 1);
            run.par = level.par_time;
            run.finished = game.run_until_active("ControlsCanvas/EndScreen", level.par_time * 3.0f + 10.0f);
            if (auto* els = game.engine().find_object_of_type<EndLevelScript>()) {
                run.time = els->race_time();
                run.stars = els->stars_earned();
            }
            std::vector<FailVolume*> fails;
            game.engine().find_objects_of_type<FailVolume>(fails);
            for (auto* f : fails) run.fell |= f->falls > 0;
            std::vector<CheckpointGate*> gates;
            game.engine().find_objects_of_type<CheckpointGate>(gates);
            run.checkpoints = static_cast<int>(gates.size());
            for (auto* g : gates) run.checkpoints_passed += g->passed;
            runs.push_back(run);
        }
    }
    std::printf("\n%-14s %8s %8s %6s %12s %s\n", "level", "time s", "par s", "stars", "checkpoints", "result");
    for (const auto& r : runs)
        std::printf("%-14s %8.2f %8.1f %6d %7d/%-4d %s\n", r.file.c_str(), static_cast<double>(r.time),
                    static_cast<double>(r.par), r.stars, r.checkpoints_passed, r.checkpoints,
                    r.finished ? (r.fell ? "finished (fell once)" : "finished") : (r.fell ? "FELL OFF" : "DID NOT FINISH"));
    for (const auto& r : runs) {
        EXPECT_TRUE(r.finished) << r.file;
        EXPECT_FALSE(r.fell) << r.file;
        EXPECT_EQ(r.checkpoints_passed, r.checkpoints) << r.file;
    }
}

} // namespace
} // namespace siren

// A long session: 100 level runs back to back in one process (finish, RESTART, finish...).
// Run under AddressSanitizer it shows no leak at exit; here it shows that resident memory stops
// growing once the caches are warm: at most 5 % more at run 100 than at run 10.

#include "game_fixture.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

// Under AddressSanitizer freed memory waits in a quarantine (256 MB by default) before it is
// reused, which would show as growth here: this test keeps the quarantine at 8 MB, enough to
// catch use after free within a frame. LeakSanitizer checks for leaks at exit.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=8";
}

namespace siren {
namespace {

using testkit::HeadlessGame;

// Resident set size in kB, from /proc.
long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    return 0;
}

TEST(Soak, HundredLevelRunsInOneProcessHoldTheirMemory) {
    HeadlessGame game("soak");
    game.app->boot();
    auto r = game.run(
        "wait 3.5\nclick MenuCanvas/TOSPanel/Accept\nclick MenuCanvas/GarageScreen/Play\n"
        "click MenuCanvas/LevelPanel/Ramps\nframes 2\nclick MenuCanvas/LevelPanel/LevelsGrid/#0\n");
    ASSERT_TRUE(r.ok) << r.message;
    long at_10 = 0, at_100 = 0;
    for (int run = 1; run <= 100; ++run) {
        ASSERT_TRUE(game.run_until_active("ControlsCanvas/EndScreen", 180.0f))
            << "run " << run << " did not finish";
        if (run == 10) at_10 = resident_kb();
        if (run == 100) at_100 = resident_kb();
        if (run == 100) break;
        r = game.run("click ControlsCanvas/EndScreen/Restart\nwait 1\n");
        ASSERT_TRUE(r.ok) << "run " << run << ": " << r.message;
    }
    EXPECT_EQ(game.store().get_int("money"), 5000 + 100 * 1000);
    const double growth = 100.0 * static_cast<double>(at_100 - at_10) / static_cast<double>(at_10);
    std::printf("soak: resident memory %ld kB at run 10, %ld kB at run 100 (%+.1f %%)\n", at_10,
                at_100, growth);
    EXPECT_LE(growth, 5.0);
}

} // namespace
} // namespace siren

// A replay recorded headless verifies in a window, and one recorded in a window (frames of the
// real time that passed, whatever it was) verifies headless: nothing drawn feeds the run.

#include "app/autoplay.h"
#include "app/game_app.h"
#include "app/replay_run.h"
#include "support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

// Sanitizer settings for a real window: tests/support/window_sanitizer_options.cpp.

namespace siren {
namespace {

std::optional<replay::RunFile> kept_best(const std::filesystem::path& data) {
    std::ifstream in(replay::best_run_path(data, "city", replay::kFamilyRamps, 0),
                     std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    replay::ReadResult r = replay::read_run_file(bytes);
    EXPECT_TRUE(r.ok()) << r.error;
    return std::move(r.file);
}

CommandLine options(const testkit::TempFolder& dir, bool headless) {
    CommandLine cl;
    cl.headless = headless;
    cl.autoplay = true;
    cl.seed = 1;
    cl.width = 640;
    cl.height = 360;
    cl.data_dir = dir.path().string();
    return cl;
}

TEST(ReplayWindow, ARunRecordedHeadlessVerifiesInAWindowAndOneRecordedInAWindowHeadless) {
    const testkit::TempFolder headless_dir("replay-headless");
    std::optional<replay::RunFile> headless_run;
    {
        GameApp app(options(headless_dir, true));
        app.boot();
        std::ostringstream out;
        ASSERT_EQ(run_autoplay(app, out), 0) << out.str();
        headless_run = kept_best(headless_dir.path());
    }
    ASSERT_TRUE(headless_run);

    // The offscreen driver: a real window and GL context that no other window on the display
    // can take the focus from (a game out of sight pauses), so it may run beside other window
    // tests.
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const testkit::TempFolder window_dir("replay-window");
    std::optional<replay::RunFile> window_run;
    VerifyOutcome in_window;
    {
        GameApp app(options(window_dir, false));
        app.boot();
        std::ostringstream out;
        ASSERT_EQ(app.run_window_with([&](const GameApp::WindowFrame& frame,
                                          const std::function<bool()>& closed) {
            const int code = run_autoplay(
                app, out,
                AutoplayFrames{
                    .frame = frame, .real_time = true, .stop = closed, .ad_seconds = 0.5f});
            if (code != 0) return code;
            window_run = kept_best(window_dir.path());
            in_window = verify_run(app, *headless_run, [&frame] { frame(0.0f); });
            return 0;
        }),
                  0)
            << out.str();
    }
    ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_TRUE(in_window.reproduced) << in_window.replayed.time_ms << " ms in the window, "
                                      << headless_run->result.time_ms << " ms recorded";
    EXPECT_FALSE(in_window.first_difference) << *in_window.first_difference;

    ASSERT_TRUE(window_run);
    const testkit::TempFolder again("replay-again");
    CommandLine cl = options(again, true);
    cl.autoplay = false;
    GameApp app(cl);
    app.boot();
    const VerifyOutcome headless = verify_run(app, *window_run, 1.0f / 60.0f);
    EXPECT_TRUE(headless.reproduced) << headless.replayed.time_ms << " ms headless, "
                                     << window_run->result.time_ms << " ms in the window";
    EXPECT_FALSE(headless.first_difference) << *headless.first_difference;
    // The same autopilot drive, the same run, whatever the frames were.
    EXPECT_EQ(window_run->result.time_ms, headless_run->result.time_ms);
}

} // namespace
} // namespace siren

// --autoplay in a window plays as it does headless: it clicks LEVEL 1, closes the interstitial
// card with a click as a player would, and the seeded run finishes in the same time.

#include "app/autoplay.h"
#include "app/game_app.h"
#include "support/temp_folder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

// Sanitizer settings for a real window: tests/support/window_sanitizer_options.cpp.

namespace siren {
namespace {

std::string finish_line(const std::string& out) {
    std::smatch m;
    return std::regex_search(out, m, std::regex(R"(Level 1 finished in [0-9.]+ s)")) ? m.str() : "";
}

TEST(AutoplayWindow, ClicksLevelOneWithNoAdBeforeTheFirstFinishAndFinishesAsHeadless) {
    std::string headless;
    {
        const testkit::TempFolder dir("autoplay-headless");
        CommandLine cl;
        cl.headless = true;
        cl.autoplay = true;
        cl.seed = 1;
        cl.data_dir = dir.path().string();
        GameApp app(cl);
        app.boot();
        std::ostringstream out;
        ASSERT_EQ(run_autoplay(app, out), 0) << out.str();
        headless = out.str();
    }
    // SDL's offscreen driver gives a real window and GL context without a display.
    ::setenv("SDL_VIDEODRIVER", std::getenv("DISPLAY") ? "x11" : "offscreen", 1);
    const testkit::TempFolder dir("autoplay-window");
    CommandLine cl;
    cl.autoplay = true;
    cl.seed = 1;
    cl.width = 640;
    cl.height = 360;
    cl.data_dir = dir.path().string();
    GameApp app(cl);
    app.boot();
    std::ostringstream out;
    const int code = app.run_window_with([&](const GameApp::WindowFrame& frame,
                                             const std::function<bool()>& closed) {
        return run_autoplay(
            app, out,
            AutoplayFrames{.frame = frame, .real_time = true, .stop = closed, .ad_seconds = 0.5f});
    });
    ::unsetenv("SDL_VIDEODRIVER");
    const std::string window = out.str();
    ASSERT_EQ(code, 0) << window;
    EXPECT_NE(window.find("Clicked LEVEL 1 of the ramp levels"), std::string::npos) << window;
    // No interstitial before the run's first finished level, in a window or headless.
    EXPECT_EQ(window.find("Interstitial shown"), std::string::npos) << window;
    EXPECT_EQ(headless.find("Interstitial shown"), std::string::npos) << headless;
    ASSERT_FALSE(finish_line(headless).empty()) << headless;
    EXPECT_EQ(finish_line(window), finish_line(headless));
}

} // namespace
} // namespace siren

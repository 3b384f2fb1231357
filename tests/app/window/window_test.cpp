// The window and the headless screenshot path, on SDL's offscreen driver, EGL and (when an X
// display is there, as under xvfb-run) X11.

#include "app/window/screenshot.h"
#include "app/window/window.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_builders.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/pixel_image.h"
#include "platform/render/render_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

#include <SDL2/SDL.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <png.h>
#include <regex>
#include <thread>
#include <unistd.h>
#include <utility>

// Sanitizer settings for a real window: tests/support/window_sanitizer_options.cpp.

namespace siren {
namespace {

namespace fs = std::filesystem;

/// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The name is kept as a pointer, not copied, so it must outlive this object; the tests pass
    // string literals.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // The old value is copied before the variable changes, because setenv and unsetenv may
        // invalidate the pointer that getenv returned.
        if (const char* old = std::getenv(name)) m_old = old;
        // Kept apart from the text so that a variable that was set but empty is put back as empty
        // rather than removed.
        m_had = std::getenv(name) != nullptr;
        // A null value means that the variable is to be absent during the test, which differs from
        // an empty one.
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }
    // A copy would restore the variable a second time, at the end of its own scope, while the
    // other object still counts on its value.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// A decoded picture with four bytes per pixel, top row first. A width and height of 0 mean that
// reading failed.
struct Png {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    // The point must lie inside the picture, so callers check the size first. In a picture 200
    // wide, (100, 75) starts at byte (75 * 200 + 100) * 4 = 60400. Alpha is dropped.
    std::array<int, 3> at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)) *
                              4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

Png read_png(const std::string& path) {
    Png out;
    png_image png;
    // libpng's simplified API expects a zeroed structure with its version filled in before the
    // first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return out;
    // The format is chosen after the header is read and before the buffer is sized: PNG_IMAGE_SIZE
    // depends on it, and libpng converts whatever the file holds to RGBA.
    png.format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(png));
    // A failure here returns a new, empty Png instead of a partly filled buffer. The size is set
    // only once the pixels are complete.
    if (!png_image_finish_read(&png, nullptr, out.rgba.data(), 0, nullptr)) return {};
    out.width = static_cast<int>(png.width);
    out.height = static_cast<int>(png.height);
    return out;
}

/// A red unlit box straight ahead of the camera.
void build_red_box(Engine& engine) {
    GameObject& cam = engine.create_object("Main Camera");
    cam.set_tag("MainCamera");
    cam.add<Camera>();
    GameObject& box = engine.create_object("Box");
    box.transform().set_position({0, 0, 4});
    // Unlit keeps the red at full strength without any light in the scene, which allows the tight
    // limits in expect_red_centre.
    box.add<MeshRenderer>(make_box({1, 1, 1}), Material::create(ShaderKind::Unlit, {1, 0, 0, 1}));
}

// Looks at the middle pixel only, (100, 75) for 200 x 150, so the result does not depend on the
// picture's proportions. The size assertions leave this helper before at() can index an empty
// picture.
void expect_red_centre(const std::string& path, int w, int h) {
    const Png png = read_png(path);
    ASSERT_EQ(png.width, w) << path;
    ASSERT_EQ(png.height, h);
    const auto c = png.at(w / 2, h / 2);
    EXPECT_GT(c[0], 240);
    EXPECT_LT(c[1], 15);
    EXPECT_LT(c[2], 15);
}

fs::path temp_dir(const std::string& name) {
    // ctest runs each case in its own process, in parallel: every process gets its own folder.
    const fs::path dir =
        fs::path(::testing::TempDir()) / "siren_window" / (name + "-" + std::to_string(::getpid()));
    // Process ids are reused, so a folder left by an earlier run may have the same name; it is
    // emptied to keep old pictures out of the test.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Only puts the press in SDL's queue. The window sees it when the next frame() or pump_events()
// reads the events.
void push_key(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.state = SDL_PRESSED;
    SDL_PushEvent(&e);
}

/// A window on SDL's offscreen driver, or on X11 when a display is there (xvfb-run in CI).
class WindowOnDriver : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so no test meets the null
        // window and render pointers.
        if (std::string(GetParam()) == "x11" && !std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display; run under xvfb-run to cover the X11 window";
        // SDL reads this variable when its video part starts, so it must be set before the window
        // is created.
        driver = std::make_unique<ScopedEnv>("SDL_VIDEODRIVER", GetParam());
        WindowSettings s;
        s.width = 200;
        s.height = 150;
        s.hidden = true;
        s.screenshot_dir = (temp_dir(std::string("shots-") + GetParam()) / "new")
                               .string(); // made on the first F12
        std::string error;
        window = Window::create(s, engine.log(), &error);
        ASSERT_TRUE(window) << "cannot open a window on SDL's " << GetParam()
                            << " driver: " << error;
        auto backend = window->create_render_backend();
        ASSERT_TRUE(backend.backend) << backend.error;
        render = &engine.add_system<RenderSystem>(engine, std::move(backend.backend));
        // The hook receives the SDL_Event as an untyped pointer. The two counters let the tests
        // see that events the window handles itself are still passed on.
        window->set_event_hook([this](const void* e) {
            ++events;
            if (static_cast<const SDL_Event*>(e)->type == SDL_KEYDOWN) ++keys;
        });
    }
    // The engine step does the drawing, so it has to sit between begin_frame and end_frame.
    // Whether the frame was presented is ignored here; UnchangedFramesAreNotPresented checks that.
    void frame() {
        window->begin_frame(*render);
        engine.step(1.0f / 60.0f);
        window->end_frame(*render);
    }

    // Members are destroyed in reverse order, so the variable is restored last, after the window
    // has gone. The window also goes before the engine whose log it was given.
    std::unique_ptr<ScopedEnv> driver;
    Engine engine;
    std::unique_ptr<Window> window;
    // Borrowed from the engine, which owns the system.
    RenderSystem* render = nullptr;
    int events = 0;
    int keys = 0;
};

TEST_P(WindowOnDriver, DrawsAtTheDrawableSizeAndF12SavesAScreenshot) {
    EXPECT_EQ(window->video_driver(), GetParam());
    build_red_box(engine);
    // A first frame without a key press shows that the render size follows the window and that
    // nothing is saved unasked.
    frame();
    EXPECT_EQ(render->output_width(), window->drawable_width());
    EXPECT_EQ(render->output_height(), window->drawable_height());
    EXPECT_TRUE(window->last_screenshot().empty());

    push_key(SDLK_F12);
    frame();
    EXPECT_EQ(keys, 1) << "the F12 press is passed on to the hook too";
    const std::string shot = window->last_screenshot();
    ASSERT_FALSE(shot.empty()) << "F12 saved nothing";
    // The optional number before .png allows for a name already taken within the same second. The
    // folder "new" in the path shows that the missing directory was created.
    EXPECT_TRUE(
        std::regex_search(shot, std::regex(R"(/new/siren-stunts-\d{8}-\d{6}(-\d+)?\.png$)")))
        << shot;
    expect_red_centre(shot, window->drawable_width(), window->drawable_height());
    EXPECT_EQ(render->backend().stats().errors, 0);
}

// A frame that would look like the one on screen is neither drawn nor presented; a change,
// or a screenshot (which needs a drawn back buffer), brings the next one back.
TEST_P(WindowOnDriver, UnchangedFramesAreNotPresented) {
    build_red_box(engine);
    auto present = [&] {
        window->begin_frame(*render);
        engine.step(1.0f / 60.0f);
        return window->end_frame(*render);
    };
    EXPECT_TRUE(present());
    EXPECT_FALSE(present());
    EXPECT_FALSE(present());
    // Picks a level other than the current one, whatever the default is: 2 becomes 1, and anything
    // else becomes 2. Setting the same level again would be no change.
    engine.set_quality_level(engine.quality_level() == 2 ? 1 : 2);
    EXPECT_TRUE(present());
    EXPECT_FALSE(present());
    window->request_screenshot();
    EXPECT_TRUE(present());
    EXPECT_EQ(render->backend().stats().errors, 0);
}

TEST_P(WindowOnDriver, QuitRequestsAndF11AreHandled) {
    EXPECT_FALSE(window->quit_requested());
    push_key(SDLK_F11);
    // Events are handled without drawing a frame, and each F11 press flips the state.
    window->pump_events();
    EXPECT_TRUE(window->is_fullscreen());
    push_key(SDLK_F11);
    window->pump_events();
    EXPECT_FALSE(window->is_fullscreen());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    window->pump_events();
    EXPECT_TRUE(window->quit_requested());
    // Two F11 presses and one quit make 3. The driver may add window events of its own, so this is
    // a lower bound.
    EXPECT_GE(events, 3);
    // The request stays set until it is cleared, so a caller can turn down a quit and carry on.
    window->clear_quit_request();
    EXPECT_FALSE(window->quit_requested());
}

// A look away between two frames (a browser tab hidden and shown again gets no frame between,
// so both events arrive in one pump) still counts once: the frame loop's take_sight() says so
// and a race pauses; the next frame is in sight again.
TEST_P(WindowOnDriver, ALookAwayBetweenTwoFramesIsTakenOnce) {
    window->pump_events();
    window->take_sight();
    EXPECT_TRUE(window->take_sight());
    for (const auto& [away, back] :
         {std::pair{SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
          std::pair{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
          std::pair{SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}}) {
        for (const auto event : {away, back}) {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = static_cast<Uint8>(event);
            SDL_PushEvent(&e);
        }
        window->pump_events();
        EXPECT_TRUE(window->in_sight()) << "back in sight: " << int(away);
        EXPECT_FALSE(window->take_sight()) << "the look away counts: " << int(away);
        EXPECT_TRUE(window->take_sight()) << "once: " << int(away);
    }
}

// An idle loop sleeps in wait_for_event: an event that arrives meanwhile (here from another
// thread, as the system's input does) ends the wait and stays queued for pump_events; with
// nothing queued the wait times out.
TEST_P(WindowOnDriver, WaitingForAnEventEndsWithTheEventAndLeavesItQueued) {
    window->pump_events();
    const int before = events;
    EXPECT_FALSE(window->wait_for_event(20)) << "nothing queued";
    EXPECT_FALSE(window->wait_for_event(0));
    std::thread input([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        push_key(SDLK_a);
    });
    EXPECT_TRUE(window->wait_for_event(60000)) << "the key ended the wait";
    input.join();
    EXPECT_EQ(events, before) << "the event is still queued";
    // SDL's poll stops at its own marker of the last pump, which can come before the key.
    for (int pump = 0; pump < 3 && events == before; ++pump)
        window->pump_events();
    EXPECT_EQ(events, before + 1);
}

// Left alone, a scene draws its views at a lower scale: in a window they go into a corner of
// the window's own buffers and are stretched from there, so the picture is the scene's whole
// view, as at the full scale, only softer. (Red box left, blue box right, on black.)
TEST_P(WindowOnDriver, ALoweredRenderScaleStillShowsTheWholeView) {
    build_red_box(engine);
    engine.find("Box")->transform().set_position({-0.9f, 0, 4});
    GameObject& blue = engine.create_object("Blue");
    blue.transform().set_position({0.9f, 0, 4});
    blue.add<MeshRenderer>(make_box({1, 1, 1}), Material::create(ShaderKind::Unlit, {0, 0, 1, 1}));
    render->settings().idle_render_scale = 0.5f;
    PixelImage full, scaled;
    frame();
    ASSERT_TRUE(render->read_pixels(full));
    render->set_idle(true);
    frame();
    ASSERT_TRUE(render->read_pixels(scaled));
    ASSERT_EQ(scaled.width, full.width);
    ASSERT_EQ(scaled.height, full.height);
    int differ = 0;
    for (int y = 0; y < full.height; ++y)
        for (int x = 0; x < full.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * full.width + x) * 4;
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(full.rgba[i + c]) - int(scaled.rgba[i + c])) > 40) {
                    ++differ;
                    break;
                }
        }
    // Only the boxes' edges may differ (a pixel or two of softening along each).
    EXPECT_LT(differ, full.width * full.height / 20) << "of " << full.width * full.height;
    EXPECT_GT(differ, 0) << "the lowered scale was not used";
    render->set_idle(false);
    frame();
    PixelImage again;
    ASSERT_TRUE(render->read_pixels(again));
    EXPECT_EQ(again.rgba, full.rgba) << "back at the full scale, the picture is the first one";
    EXPECT_EQ(render->backend().stats().errors, 0);
}

TEST_P(WindowOnDriver, SceneScreenshotUsesTheWindowContext) {
    build_red_box(engine);
    frame();
    const std::string path = (temp_dir("window-scene") / "shot.png").string();
    // 64 x 48 differs from the window's own size, so a screenshot that merely copied the window
    // would fail the size check.
    const ScreenshotResult r = render_scene_screenshot(engine, path, 64, 48);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.method, "the render system's own context");
    expect_red_centre(path, 64, 48);
    // The window goes on drawing at its own size.
    frame();
    EXPECT_EQ(render->output_width(), window->drawable_width());
    EXPECT_EQ(render->backend().stats().errors, 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, WindowOnDriver, ::testing::Values("offscreen", "x11"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             // The driver name becomes part of the test's name, where GoogleTest
                             // accepts only letters, digits and underscores.
                             return std::string(p.param);
                         });

TEST(ScreenshotFileName, IsTimestampedAndNeverOverwrites) {
    const fs::path dir = temp_dir("names");
    const std::string first = screenshot_file_name(dir.string());
    EXPECT_TRUE(std::regex_search(first, std::regex(R"(siren-stunts-\d{8}-\d{6}\.png$)"))) << first;
    // screenshot_file_name only picks a name, so the test creates the file itself. A second call
    // within the same second must then avoid it; if the clock has moved on, the names differ
    // anyway.
    std::FILE* f = std::fopen(first.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fclose(f);
    const std::string second = screenshot_file_name(dir.string());
    EXPECT_NE(second, first);
    EXPECT_FALSE(fs::exists(second));
}

// One way to get a context without a window on screen: the driver setting that leads to it and the
// method text the result must report.
struct ContextCase {
    const char* name;
    const char* driver; // SDL_VIDEODRIVER, null: unset
    const char* method;
};

// GoogleTest finds this through the argument's namespace and prints the case by name instead of as
// raw bytes.
void PrintTo(const ContextCase& c, std::ostream* os) {
    *os << c.name;
}

class HeadlessScreenshot : public ::testing::TestWithParam<ContextCase> {};

TEST_P(HeadlessScreenshot, WritesTheSceneToAPng) {
    const ContextCase& c = GetParam();
    if (c.driver && std::string(c.driver) == "x11" && !std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display; run under xvfb-run to cover the X11 path";
    // A null driver unsets the variable, and the expected method is then EGL; a named driver leads
    // to a hidden SDL window.
    ScopedEnv driver("SDL_VIDEODRIVER", c.driver);
    Engine engine;
    engine.add_system<RenderSystem>(engine); // headless: the null backend, nothing drawn
    build_red_box(engine);
    engine.step(1.0f / 60.0f);
    const std::string path = (temp_dir(c.name) / "shot.png").string();
    const ScreenshotResult r = render_scene_screenshot(engine, path, 96, 64);
    ASSERT_TRUE(r.ok) << r.error;
    // All the routes give the same picture, so only this text proves that the intended one was
    // taken.
    EXPECT_EQ(r.method, c.method);
    expect_red_centre(path, 96, 64);
    // The engine keeps its null backend and size for the frames that follow.
    EXPECT_STREQ(engine.find_service<RenderSystem>()->backend().name(), "null");
    // 1280 is the size the system had before; the 96 of the screenshot must not stick.
    EXPECT_EQ(engine.find_service<RenderSystem>()->output_width(), 1280);
}

INSTANTIATE_TEST_SUITE_P(
    Contexts, HeadlessScreenshot,
    ::testing::Values(ContextCase{"Egl", nullptr, "EGL surfaceless"},
                      ContextCase{"SdlOffscreen", "offscreen", "SDL offscreen, hidden window"},
                      ContextCase{"SdlX11", "x11", "SDL x11, hidden window"}),
    [](const ::testing::TestParamInfo<ContextCase>& p) { return std::string(p.param.name); });

TEST(HeadlessScreenshotErrors, UnwritablePathIsReported) {
    Engine engine;
    engine.add_system<RenderSystem>(engine);
    build_red_box(engine);
    // temp_dir creates only the outer folder, so the write fails for want of a directory, even for
    // a user whom permissions would not stop.
    const ScreenshotResult r = render_scene_screenshot(
        engine, (temp_dir("bad") / "no" / "such" / "shot.png").string(), 32, 32);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("cannot write"), std::string::npos) << r.error;
}

} // namespace
} // namespace siren

// The game's main in the browser build. The page (tools/web/index.html) has taken the one-tab
// lock, mounted the saved state's folder on IndexedDB and read it back before this runs. The
// game is the desktop's: the same GameApp, the same window frame, called by the browser once
// per display refresh instead of by a loop of ours.

#include "app/command_line.h"
#include "app/game_app.h"
#include "app/script/object_path.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "progress/saved_state.h"

#include <algorithm>
#include <cstdio>
#include <emscripten.h>
#include <memory>
#include <string>
#include <string_view>

// tools/web/siren_web.js
extern "C" int siren_web_autoplay();
extern "C" void siren_web_running();
extern "C" void siren_web_failed(const char* text);
extern "C" double siren_web_pixel_ratio();
extern "C" int siren_web_touch_device();

namespace {

using namespace siren;

// The data folder: the page mounts it on IndexedDB (see index.html).
constexpr const char* kDataDir = "/data";

struct Page {
    std::unique_ptr<GameApp> app;
    GameApp::WindowRunPtr run;
    int scene_generation = -1;
};

// The line the desktop's --autoplay prints when the menu comes up, for every visit here: the
// console is the page's standard output, and its tests read the money from it.
void note_scene(Page& page) {
    Engine& engine = page.app->engine();
    if (engine.scene_generation() == page.scene_generation) return;
    page.scene_generation = engine.scene_generation();
    if (engine.active_scene_name() == scene_names::kMenu)
        engine.log().info("Menu: money " +
                          std::to_string(page.app->store().get_int(saved_state::kMoney)));
}

Page* g_page = nullptr; // lives as long as the page

void frame() {
    Page& page = *g_page;
    if (!page.run) return;
    note_scene(page);
    if (!page.app->play_window_frame(*page.run)) {
        // A page has nothing to quit to: the game saves and stops drawing.
        page.app->close_window(std::move(page.run));
        emscripten_cancel_main_loop();
    }
}

} // namespace

// Where a UI object is, for the page's tests, which tap it as a player would: a line of JSON,
// {"active":true,"x":..,"y":..,"w":..,"h":..} in CSS pixels, or {"active":false}. `path` is
// the scripts' object path ("MenuCanvas/GarageScreen/Play").
extern "C" EMSCRIPTEN_KEEPALIVE const char* siren_web_find(const char* path) {
    static std::string answer;
    answer = "{\"active\":false}";
    if (!g_page || !g_page->app || !path) return answer.c_str();
    GameObject* object = find_by_path(g_page->app->engine(), path);
    if (!object || !object->active_in_hierarchy()) return answer.c_str();
    const auto* rect = object->get<ui::RectTransform>();
    if (!rect) return answer.c_str();
    const ui::UiRect r = rect->screen_rect();
    const double ratio = std::max(siren_web_pixel_ratio(), 0.1);
    auto css = [ratio](float v) { return std::to_string(static_cast<double>(v) / ratio); };
    answer = "{\"active\":true,\"x\":" + css(r.min.x) + ",\"y\":" + css(r.min.y) +
             ",\"w\":" + css(r.width()) + ",\"h\":" + css(r.height()) + "}";
    return answer.c_str();
}

// Every widget a finger can press now, for the page's layout checks: a JSON array of
// {"path":..,"x":..,"y":..,"w":..,"h":..} in CSS pixels, the part of each on screen and inside
// its parents' clipping. A widget counts when it is interactive, was laid out in the last frame
// and a press at the middle of that part reaches it (nothing covers it there).
extern "C" EMSCRIPTEN_KEEPALIVE const char* siren_web_buttons() {
    static std::string answer;
    answer = "[";
    if (!g_page || !g_page->app) return (answer += "]").c_str();
    auto* ui = g_page->app->engine().find_service<ui::UiSystem>();
    if (!ui) return (answer += "]").c_str();
    const double ratio = std::max(siren_web_pixel_ratio(), 0.1);
    auto css = [ratio](float v) { return std::to_string(static_cast<double>(v) / ratio); };
    const Vec2 screen = ui->screen_size();
    bool first = true;
    for (ui::Selectable* s : ui->selectables()) {
        if (!s || !s->is_interactive()) continue;
        const ui::RectTransform* rect = s->rect_transform();
        if (!rect || rect->layout_frame() != ui->layout_frame()) continue;
        ui::UiRect r = rect->screen_rect();
        const ui::UiRect& clip = rect->clip_rect();
        r.min = glm::max(glm::max(r.min, clip.min), Vec2(0.0f));
        r.max = glm::min(glm::min(r.max, clip.max), screen);
        if (!(r.width() > 0.0f && r.height() > 0.0f)) continue;
        if (ui->pointer_target(r.center()) != s) continue;
        answer += first ? "" : ",";
        first = false;
        answer += "{\"path\":\"" + path_of(s->game_object()) + "\",\"x\":" + css(r.min.x) +
                  ",\"y\":" + css(r.min.y) + ",\"w\":" + css(r.width()) +
                  ",\"h\":" + css(r.height()) + "}";
    }
    return (answer += "]").c_str();
}

// The game's state for the page's tests: {"scene":..,"time_scale":..,"in_sight":..,"w":..,
// "h":..}, the last two the UI's screen in CSS pixels. A paused race runs at a time scale of 0.
extern "C" EMSCRIPTEN_KEEPALIVE const char* siren_web_state() {
    static std::string answer;
    answer = "{}";
    if (!g_page || !g_page->app) return answer.c_str();
    Engine& engine = g_page->app->engine();
    answer = "{\"scene\":\"" + engine.active_scene_name() +
             "\",\"time_scale\":" + std::to_string(engine.time_scale()) +
             ",\"in_sight\":" + (engine.service<Input>().in_sight() ? "true" : "false");
    if (auto* ui = engine.find_service<ui::UiSystem>()) {
        const double ratio = std::max(siren_web_pixel_ratio(), 0.1);
        answer += ",\"w\":" + std::to_string(ui->screen_size().x / ratio) +
                  ",\"h\":" + std::to_string(ui->screen_size().y / ratio);
    }
    answer += "}";
    return answer.c_str();
}

int main() {
    CommandLine cl;
    cl.data_dir = kDataDir;
    // ?autoplay=1: the autopilot drives, as --autoplay lets it on the desktop.
    cl.autoplay = siren_web_autoplay() != 0;
    g_page = new Page;
    g_page->app = std::make_unique<GameApp>(cl);
    GameApp& app = *g_page->app;
    // The log goes to the browser's console as it goes to standard output on the desktop: word
    // for word, a line each (warnings and errors go to the console's error stream already).
    app.engine().log().add_sink([](LogLevel level, std::string_view text) {
        if (level != LogLevel::Info) return;
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
    // The browser's first quality is the lowest that keeps shadows; the player's choice stays.
    if (!app.store().has_key(saved_state::kQualitySettings)) app.engine().set_quality_level(1);
    // On a touch screen the driving buttons show from the first race, before any touch.
    if (siren_web_touch_device()) app.engine().service<Input>().assume_device(InputDevice::Touch);
    app.boot();
    g_page->run = app.open_window();
    if (!g_page->run) {
        siren_web_failed("This browser could not start the game's graphics (WebGL2).");
        return 1;
    }
    siren_web_running();
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}

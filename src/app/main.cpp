#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/command_line.h"
#include "app/game_hooks.h"
#include "app/game_app.h"
#include "platform/prefs/pref_store.h"

using namespace siren;

namespace {

int prefs_dump(const CommandLine& cl) {
    Log log;
    log.add_sink(Log::stderr_sink(LogLevel::Warning));
    const std::string dir = cl.data_dir.empty() ? default_data_dir() : cl.data_dir;
    PrefStore store = PrefStore::open(dir, log);
    const std::string text = store.dump();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto cl = parse_command_line(args, error);
    if (!cl) {
        std::fprintf(stderr, "siren-stunts: %s\n\n%s", error.c_str(), usage_text());
        return 2;
    }
    if (cl->command == Command::Help) {
        std::fputs(usage_text(), stdout);
        return 0;
    }
    if (cl->command == Command::PrefsDump) return prefs_dump(*cl);

    GameApp app(*cl);
    if (!cl->screenshot.empty()) {
        app.boot();
        return app.run_screenshot(cl->screenshot, cl->scene, cl->after);
    }
    app.boot();
    if (!cl->script.empty()) {
        std::ifstream in(cl->script);
        if (!in) {
            std::fprintf(stderr, "siren-stunts: cannot read the script %s\n", cl->script.c_str());
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        if (!cl->headless) {
            const std::string script = text.str();
            return app.run_window(&script);
        }
        Engine& engine = app.engine();
        const ScriptHooks hooks = make_game_hooks(
            engine, [&engine](float dt) { engine.step(dt); },
            [&app](const std::string& file, std::string& why) { return app.screenshot(file, why); });
        const ScriptResult r = run_script(text.str(), engine, app.store(), hooks, std::cout);
        if (!r.ok) std::fprintf(stderr, "siren-stunts: %s\n", r.message.c_str());
        app.store().save();
        return r.ok ? 0 : 1;
    }
    // With a script, --autoplay only lets the autopilot drive the level scenes.
    if (cl->headless && cl->autoplay) return run_autoplay(app, std::cout);
    if (cl->autoplay)
        return app.run_window_with([&app](const GameApp::WindowFrame& frame, const std::function<bool()>& closed) {
            return run_autoplay(app, std::cout, AutoplayFrames{.frame = frame, .real_time = true, .stop = closed});
        });
    if (cl->headless) return app.run_headless(cl->seconds);
    return app.run_window();
}

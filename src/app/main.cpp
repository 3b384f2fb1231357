#include "app/autoplay.h"
#include "app/command_line.h"
#include "app/data_folder_lock.h"
#include "app/frame_log.h"
#include "app/game_app.h"
#include "app/game_folders.h"
#include "app/game_hooks.h"
#include "app/heap_count.h"
#include "app/replay_run.h"
#include "app/window/window.h"
#include "platform/core/file_read.h"
#include "platform/prefs/pref_file.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/software_gl.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace siren;

namespace {

// 32 × 1,048,576 = 33,554,432 bytes, the size limit handed to the script read.
constexpr std::size_t kMaxScriptBytes = 32u << 20;

// Reads the saved state without creating, moving or writing anything.
int prefs_dump(const CommandLine& cl) {
    Log log;
    log.add_sink(Log::stderr_sink(LogLevel::Warning));
    const std::filesystem::path dir = resolve_game_folders(cl.data_dir).data;
    std::vector<PrefEntry> rows;
    std::string error;
    if (!PrefFile::read_only(dir / PrefFileSettings{}.file_name, log, rows, error)) {
        std::fprintf(stderr, "siren-stunts: %s\n", error.c_str());
        return kExitFailed;
    }
    const std::string text = dump_entries(std::move(rows));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kExitOk;
}

// A run that changed the saved state but could not write it must not end as a success.
int unless_unsaved(GameApp& app, int code) {
    if (app.store().save()) return code;
    std::fprintf(stderr, "siren-stunts: progress could not be saved: %s\n",
                 app.store().save_problem().c_str());
    // Only a success is replaced; a run that had already failed keeps its own code, which tells
    // more about the cause.
    return code == kExitOk ? kExitNotSaved : code;
}

// --replay and --verify-replay run on a throwaway data folder: the player's saved game, its
// lock and its replays are never touched, so a replay can be checked while the game runs.
// --replay still plays with the player's own settings, read from their folders.
int replay_command(const CommandLine& given) {
    std::string folder = (std::filesystem::temp_directory_path() / "siren-replay-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        std::fprintf(stderr, "siren-stunts: cannot make a folder to replay in: %s\n",
                     std::strerror(errno));
        return kExitFailed;
    }
    CommandLine cl = given;
    cl.data_dir = folder;
    const GameFolders player = resolve_game_folders(given.data_dir);
    const bool play = cl.verify_replay.empty();
    if (play) copy_player_settings_file(player, folder, std::cerr);
    int code = kExitFailed;
    {
        GameApp app(cl);
        if (play) take_player_choices(app, player, cl.quality.has_value(), std::cerr);
        code = cl.verify_replay.empty()
                   ? run_play_replay(app, cl.replay, std::cerr)
                   : run_verify_replay(app, cl.verify_replay, std::cout, std::cerr);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    // Before any thread or OpenGL context: the software rasteriser reads it when it opens.
    siren::set_software_rasteriser_threads();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto cl = parse_command_line(args, error);
    if (!cl) {
        std::fprintf(stderr, "siren-stunts: %s\n(siren-stunts --help lists every option)\n",
                     error.c_str());
        return kExitUsage;
    }
    if (cl->command == Command::Help) {
        std::fputs(usage_text().c_str(), stdout);
        return kExitOk;
    }
    if (cl->command == Command::Version) {
        std::fputs(version_text().c_str(), stdout);
        return kExitOk;
    }
    if (cl->command == Command::ManPage) {
        std::fputs(settings_man_page(build_info()).c_str(), stdout);
        return kExitOk;
    }
    if (cl->command == Command::PrefsDump) return prefs_dump(*cl);
    if (!cl->replay.empty() || !cl->verify_replay.empty()) return replay_command(*cl);

    // The lock comes before anything touches the folder: a second copy changes nothing.
    const std::filesystem::path dir = resolve_game_folders(cl->data_dir).data;
    DataFolderLock::Attempt lock = DataFolderLock::acquire(dir);
    if (!lock.lock && !lock.read_only) {
        std::fprintf(stderr, "siren-stunts: %s\n", lock.error.c_str());
        const bool windowed = !cl->headless && cl->screenshot.empty();
        if (windowed) show_error_box("Siren Stunts", lock.error);
        return lock.in_use ? kExitFolderInUse : kExitFailed;
    }
    // A read-only folder can be played from (nothing will be saved, and the menu says so).
    if (!lock.lock)
        std::fprintf(stderr, "siren-stunts: %s; playing without saving\n", lock.error.c_str());

    std::string script;
    if (!cl->script.empty()) {
        FileReadResult read = read_regular_file(cl->script, kMaxScriptBytes);
        if (!read.ok()) {
            std::fprintf(stderr, "siren-stunts: cannot read the script %s\n", read.error.c_str());
            return kExitUsage;
        }
        script = std::move(read.text);
    }

    if (counted_heap_allocations() >= 0)
        FrameLog::count_allocations_with(&counted_heap_allocations);
    GameApp app(*cl);
    if (!cl->screenshot.empty()) {
        app.boot();
        return unless_unsaved(app, app.run_screenshot(cl->screenshot, cl->scene, cl->after));
    }
    app.boot();
    if (!cl->script.empty()) {
        if (!cl->headless) return unless_unsaved(app, app.run_window(&script));
        Engine& engine = app.engine();
        const ScriptHooks hooks = make_game_hooks(
            engine, [&engine](float dt) { engine.step(dt); },
            [&app](const std::string& file, std::string& why) {
                return app.screenshot(file, why);
            });
        const ScriptResult r = run_script(script, engine, app.store(), hooks, std::cout);
        if (!r.ok) std::fprintf(stderr, "siren-stunts: %s\n", r.message.c_str());
        return unless_unsaved(app, r.ok ? kExitOk : kExitFailed);
    }
    // With a script, --autoplay only lets the autopilot drive the level scenes.
    if (cl->headless && cl->autoplay) {
        AutoplaySettings settings;
        settings.levels = cl->levels;
        return unless_unsaved(app, run_autoplay(app, std::cout, settings));
    }
    if (cl->autoplay) {
        AutoplaySettings settings;
        settings.levels = cl->levels;
        return unless_unsaved(
            app, app.run_window_with([&app, settings](const GameApp::WindowFrame& frame,
                                                      const std::function<bool()>& closed) {
                return run_autoplay(
                    app, std::cout,
                    AutoplayFrames{.frame = frame, .real_time = true, .stop = closed}, settings);
            }));
    }
    if (cl->headless) return unless_unsaved(app, app.run_headless(cl->seconds));
    return unless_unsaved(app, app.run_window());
}

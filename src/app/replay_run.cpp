/*
 * Turns a replay file into either a playback in the window or a check that the recorded result
 * comes out again. Both routes start with load_replay, which refuses a recording this game cannot
 * repeat, and only then boot the app and hand the run to the engine's playback. The check then
 * steps frames until the level ends or a limit passes and compares the outcomes. The two settings
 * functions serve a game with its own data folder: one fills the folder before that game is made,
 * the other fills its store afterwards.
 */
#include "app/replay_run.h"

#include "app/game_app.h"
#include "app/game_folders.h"
#include "content/game_settings.h"
#include "platform/core/file_read.h"
#include "platform/core/file_write.h"
#include "platform/prefs/pref_file.h"
#include "platform/prefs/pref_store.h"
#include "progress/saved_state.h"
#include "race/end_level_script.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <unistd.h>

namespace siren {

namespace {

// Integer arithmetic keeps the milliseconds exact, and %03u pads them: 61007 gives "61.007 s",
// where a plain %u would give "61.7 s".
std::string seconds_text(std::uint32_t ms) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%03u s", ms / 1000u, ms % 1000u);
    return buf;
}

// For an unfinished run the time is how long was driven, so the wording changes with it. Hits are
// shown for the bumps family only, though verify_run compares them for both.
std::string result_text(const replay::RunResult& r, int family) {
    std::string text = r.finished ? "finished in " + seconds_text(r.time_ms)
                                  : "not finished (" + seconds_text(r.time_ms) + " driven)";
    if (family == replay::kFamilyBumps)
        text += ", " + std::to_string(r.hits) + (r.hits == 1 ? " hit" : " hits");
    return text;
}

} // namespace

// Levels are stored from 0 and shown from 1, so level 2 reads "LEVEL 3". A family other than ramps
// reads as bumps.
std::string describe_level(const replay::RunFile& run) {
    return run.world_id + (run.family == replay::kFamilyRamps ? " ramps" : " bumps") + " LEVEL " +
           std::to_string(run.level + 1);
}

std::string describe_car(const replay::CarSetup& car) {
    char buf[160];
    // Clamping comes first so that a colour outside 0..1 still fits the two hex digits: 1.2
    // becomes 255 (FF), and 0.5 becomes 127.5, rounded to 128 (80).
    const auto byte = [](float v) {
        return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    std::snprintf(buf, sizeof buf,
                  "car %d, wheels %d, camber %.1f/%.1f, suspension %.2f/%.2f, paint #%02X%02X%02X",
                  car.slot + 1, car.wheels, static_cast<double>(car.front_camber),
                  static_cast<double>(car.rear_camber), static_cast<double>(car.front_suspension),
                  static_cast<double>(car.rear_suspension), byte(car.paint.r), byte(car.paint.g),
                  byte(car.paint.b));
    return buf;
}

// The checks run from the cheapest to the most specific, and later ones rely on earlier ones: the
// fields of the run are read only once the parser has accepted it. The first failure fills `why`
// and ends the load; on success `why` is left as it was.
std::optional<replay::RunFile> load_replay(GameApp& app, const std::string& path,
                                           std::string& why) {
    const replay::RunFileLimits limits;
    FileReadResult read = read_regular_file(path, limits.max_bytes);
    // Tested apart from the other read failures so that the message can name the limit. The same
    // limits object goes to the parser below.
    if (read.status == FileReadStatus::TooLarge) {
        why = path + ": larger than " + std::to_string(limits.max_bytes) + " bytes";
        return std::nullopt;
    }
    if (!read.ok()) {
        why = read.error.empty() ? path + ": cannot be read" : read.error;
        return std::nullopt;
    }
    replay::ReadResult r = replay::read_run_file(read.text, limits);
    if (!r.ok()) {
        why = path + ": " + r.error;
        return std::nullopt;
    }
    replay::RunFile& run = *r.file;
    // A playback drives the car through this game's physics again, so a run from another physics
    // version could end differently without the file being damaged.
    if (run.physics_version != replay::kPhysicsVersion) {
        why = path + ": recorded with physics version " + std::to_string(run.physics_version) +
              "; this game's is " + std::to_string(replay::kPhysicsVersion);
        return std::nullopt;
    }
    // Rounded because the inverse of a float step need not be whole: a step of 0.02 s may give a
    // value just beside 50, which a plain cast could turn into 49.
    const auto rate =
        static_cast<std::uint32_t>(std::lround(1.0f / app.engine().time().fixed_delta_time));
    if (run.step_rate != rate) {
        why = path + ": recorded at " + std::to_string(run.step_rate) +
              " physics steps a second; this game steps " + std::to_string(rate);
        return std::nullopt;
    }
    // Slots count from 0, so a slot equal to kCarCount is already one too many. The message adds
    // 1, as describe_car does.
    if (run.car.slot >= saved_state::kCarCount) {
        why = path + ": car " + std::to_string(run.car.slot + 1) + " is not one of this game's " +
              std::to_string(saved_state::kCarCount);
        return std::nullopt;
    }
    const auto& replays = app.engine().service<replay::ReplaySystem>();
    // 0 stands for "no such level", both when no level_hash function is set and when that function
    // returns 0. A real level must therefore never hash to 0.
    const std::uint64_t hash =
        replays.level_hash ? replays.level_hash(run.world_id, run.family, run.level) : 0;
    if (hash == 0) {
        why = path + ": " + describe_level(run) + " is not a level of this game";
        return std::nullopt;
    }
    // The level exists here but its content differs, so the recorded drive would meet another
    // course. Both hashes are printed, padded to 16 digits, to be compared by eye.
    if (hash != run.level_hash) {
        char buf[120];
        std::snprintf(buf, sizeof buf, " (its hash %016llx, this game's %016llx)",
                      static_cast<unsigned long long>(run.level_hash),
                      static_cast<unsigned long long>(hash));
        why = path + ": recorded on another version of the level file of " + describe_level(run) +
              buf;
        return std::nullopt;
    }
    // `run` refers into r.file, so nothing may use it after this move.
    return std::move(r.file);
}

VerifyOutcome verify_run(GameApp& app, const replay::RunFile& run, float frame_seconds) {
    Engine& e = app.engine();
    // The engine is stepped directly, with no window or rendering call of its own. The other
    // overload does all the waiting and comparing.
    return verify_run(app, run, [&e, frame_seconds] { e.step(frame_seconds); });
}

VerifyOutcome verify_run(GameApp& app, const replay::RunFile& run,
                         const std::function<void()>& frame) {
    // Starts as "not reproduced" with no first difference, so each early return below reports a
    // failed check without further work.
    VerifyOutcome out;
    Engine& e = app.engine();
    // A game just booted shows its start-up first (which sets up what persists); a level
    // can be loaded from any scene after it.
    const auto starting = [&e] {
        const std::string& s = e.active_scene_name();
        return s.empty() || s == scene_names::kBoot || s == scene_names::kLoadScreen;
    };
    // The bound keeps a game stuck in its start-up scenes from hanging the check. The scene is
    // tested again afterwards, because the loop can also end by running out of frames.
    for (int i = 0; i < 100000 && starting(); ++i)
        frame();
    if (starting()) return out;
    // Playback gets a copy of its own in shared ownership, so it does not depend on how long the
    // caller keeps `run`.
    replay::start_playback(e, std::make_shared<const replay::RunFile>(run));
    // Allows ten seconds of steps beyond the recorded end: 3000 steps at 50 a second give a limit
    // of 3500. The 64-bit arithmetic keeps a large end_step from wrapping.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(run.result.end_step) + 10ull * run.step_rate;
    const EndLevelScript* level = nullptr;
    const replay::RunPlayback* p = nullptr;
    for (int frames = 0;; ++frames) {
        frame();
        p = replay::playback(e);
        // There is no playback until the level is there, so the loop keeps stepping frames. The
        // frame bound applies only to this wait; once playback exists, the step limit takes over.
        if (!p) {
            if (frames > 100000) return out; // the level scene never came
            continue;
        }
        // Looked up again after every frame, so the pointer used after the loop comes from the
        // scene as the last frame left it. It may still be null.
        level = e.find_object_of_type<EndLevelScript>();
        if (level && level->isEnded) break;
        // Ends a replay that misses the finish the recording reached. Without this the loop would
        // go on for as long as the level does not end.
        if (p->step() > limit) break;
        // A run recorded as not finished ends where its recording does.
        if (!run.result.finished && p->done()) break;
    }
    if (level) {
        // A level that was skipped also counts as ended, so it must be ruled out to mean a real
        // finish.
        out.replayed.finished = level->isEnded && !level->skipped();
        // Widened to double before scaling, then rounded to the nearest millisecond: 12.3456 s
        // becomes 12346. The comparison below is exact, so this rounding has to agree with the one
        // used for the recorded time.
        out.replayed.time_ms = static_cast<std::uint32_t>(
            std::lround(static_cast<double>(level->race_time()) * 1000.0));
        // A negative count is raised to 0 before the cast, which would otherwise make it a huge
        // unsigned number.
        out.replayed.hits = static_cast<std::uint32_t>(std::max(0, level->hitsTaken));
    }
    // `p` cannot be null here, since the loop breaks only after a frame that found a playback.
    out.replayed.end_step = p->step();
    // The end step is left out on purpose of the result: finish, time and hits decide. A run can
    // therefore count as reproduced while first_difference is still set.
    out.reproduced = out.replayed.finished == run.result.finished &&
                     out.replayed.time_ms == run.result.time_ms &&
                     out.replayed.hits == run.result.hits;
    out.first_difference = p->first_difference();
    // With no difference noted on the way, the runs part where the shorter one stops: ends at 2990
    // and 3000 give 2990.
    if (!out.reproduced && !out.first_difference)
        out.first_difference = std::min(out.replayed.end_step, run.result.end_step);
    return out;
}

int run_verify_replay(GameApp& app, const std::string& path, std::ostream& out, std::ostream& err) {
    std::string why;
    // Loaded before the boot, so a refused file costs no start-up. The engine must already exist,
    // as load_replay asks it for the step rate and the levels.
    const std::optional<replay::RunFile> run = load_replay(app, path, why);
    if (!run) {
        err << "siren-stunts: refused: " << why << '\n';
        return 1;
    }
    out << "Level: " << describe_level(*run) << '\n';
    out << "Car: " << describe_car(run->car) << '\n';
    out << "Recorded: " << result_text(run->result, run->family) << " (" << run->result.end_step
        << " steps, " << run->game_version << ")\n";
    // Shows the recorded half at once, before the boot and the simulation, which can take a while.
    out.flush();
    app.boot();
    const VerifyOutcome v = verify_run(app, *run, 1.0f / 60.0f);
    out << "Replayed: " << result_text(v.replayed, run->family) << '\n';
    if (v.reproduced) {
        out << "Verified: the recorded result is reproduced\n";
        return 0;
    }
    out << "Differs: the run leaves the recording at step "
        << (v.first_difference ? *v.first_difference : 0u) << '\n';
    // The exit code is the same as for a refused file; the two are told apart by the text, here on
    // `out`, there on `err`.
    return 1;
}

int run_play_replay(GameApp& app, const std::string& path, std::ostream& err) {
    std::string why;
    std::optional<replay::RunFile> run = load_replay(app, path, why);
    if (!run) {
        err << "siren-stunts: refused: " << why << '\n';
        return 1;
    }
    app.boot();
    // Empties `run`, so only `shared` may be used from here on. The lambda holds it by value,
    // which keeps the recording alive while the window runs.
    auto shared = std::make_shared<const replay::RunFile>(std::move(*run));
    return app.run_window_with(
        [&app, shared](const GameApp::WindowFrame& frame, const std::function<bool()>& closed) {
            Engine& e = app.engine();
            bool started = false;
            while (!closed()) {
                frame(0.0f);
                // Playback waits for the menu, the end of the start-up scenes. `started` lets it
                // happen once, so coming back to the menu later does not play the file again.
                if (!started && e.active_scene_name() == scene_names::kMenu) {
                    replay::start_playback(e, shared);
                    started = true;
                }
            }
            return 0;
        });
}

void copy_player_settings_file(const GameFolders& player, const std::filesystem::path& into,
                               std::ostream& err) {
    const FileReadResult read =
        read_regular_file(player.config / "settings.ini", GameSettings::kMaxFileBytes);
    // Having no settings file is normal, so nothing is said and the defaults stand.
    if (read.status == FileReadStatus::Missing) return;
    if (!read.ok()) {
        err << "siren-stunts: your settings.ini is not used for the replay: " << read.error << '\n';
        return;
    }
    std::string error;
    const int fd = open_file_for_writing(into / "settings.ini", FileWriteMode::Truncate, error);
    const bool written = fd >= 0 && write_all_and_sync(fd, read.text);
    // errno is read before close, which could overwrite it. When the open failed, `error` already
    // holds the reason and is kept.
    if (fd >= 0 && !written) error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    if (!written)
        err << "siren-stunts: your settings.ini is not used for the replay: " << error << '\n';
}

void take_player_choices(GameApp& app, const GameFolders& player, bool keep_quality,
                         std::ostream& err) {
    const std::filesystem::path file = player.data / PrefFileSettings{}.file_name;
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as
    // present and is left to read_only to judge.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return; // never played
    std::vector<PrefEntry> rows;
    std::string error;
    if (!PrefFile::read_only(file, app.engine().log(), rows, error)) {
        err << "siren-stunts: the replay plays with the default quality, view and volumes: "
            << error << '\n';
        return;
    }
    PrefStore& store = app.store();
    for (const PrefEntry& row : rows) {
        // At most one of these is non-null, so a row whose value has the wrong type matches no
        // branch and is dropped, like a row with another key.
        const auto* i = std::get_if<std::int32_t>(&row.value);
        const auto* f = std::get_if<float>(&row.value);
        if (row.key == saved_state::kQualitySettings && i && !keep_quality) {
            store.set_int(saved_state::kQualitySettings, *i);
            // The engine already exists by now, so the level is set on it as well as in the store.
            app.engine().set_quality_level(*i);
        } else if (row.key == saved_state::kCameraView && i) {
            store.set_int(saved_state::kCameraView, *i);
        } else if ((row.key == saved_state::kMusicVolume || row.key == saved_state::kSfxVolume) &&
                   f) {
            store.set_float(row.key, *f);
        }
    }
}

} // namespace siren

#pragma once
// --replay FILE and --headless --verify-replay FILE: a replay file checked against this game
// (its format, physics version, step rate, level file and car), then played in a window or
// driven again headless and its result compared with the recorded one.

#include "replay/replay.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace siren {

class GameApp;
struct GameFolders;

/// The replay file at `path` if this game can play it; else nullopt and `why` ("cannot read
/// ...", the reader's refusal, "recorded with physics version 2; this game's is 1", "recorded
/// on another version of the level file", "no level ... in this game", ...).
std::optional<replay::RunFile> load_replay(GameApp& app, const std::string& path, std::string& why);

/// What a re-simulation gave.
struct VerifyOutcome {
    bool reproduced = false;
    replay::RunResult replayed;
    /// The first physics step where the run left the recorded one (the car's pose, or the end).
    std::optional<std::uint32_t> first_difference;
};

/// Drives `run` again in `app` (booted; one physics step per frame of `frame_seconds`, which
/// must not matter) and compares the end with the recorded one.
VerifyOutcome verify_run(GameApp& app, const replay::RunFile& run, float frame_seconds);
/// The same with the app's own frames (a window's, at the real time that passed).
VerifyOutcome verify_run(GameApp& app, const replay::RunFile& run,
                         const std::function<void()>& frame);

/// --verify-replay: prints the level, the car and both results to `out`; 0 when reproduced, 1
/// when not or when the file is refused (the reason on `err`).
int run_verify_replay(GameApp& app, const std::string& path, std::ostream& out, std::ostream& err);
/// --replay: plays the file in the window until it is closed; 1 when refused.
int run_play_replay(GameApp& app, const std::string& path, std::ostream& err);

/// --replay plays in a throwaway data folder, with the player's own settings read from their
/// folders (`player`) and nothing written there. Before the game is made on `into`: the
/// player's settings.ini is copied into `into`, where that game reads it as its own (a missing
/// file leaves the defaults; one refused, as the game itself refuses it, is said on `err`).
void copy_player_settings_file(const GameFolders& player, const std::filesystem::path& into,
                               std::ostream& err);
/// Then, once the game is made: the choices the player last made in the game (quality level,
/// unless `keep_quality` (--quality given), camera view, music and effects volumes) are read
/// from their saved state, without writing or locking it, also while the game runs there, into
/// `app`'s throwaway one. A choice of the wrong type is left out; a store that cannot be read
/// leaves every choice at its default and says why on `err`.
void take_player_choices(GameApp& app, const GameFolders& player, bool keep_quality,
                         std::ostream& err);

/// "city ramps LEVEL 3".
std::string describe_level(const replay::RunFile& run);
/// "car 2, wheels 1, camber -2/-1, suspension 0.2/0.2, paint #FF0000".
std::string describe_car(const replay::CarSetup& car);

} // namespace siren

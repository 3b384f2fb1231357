#pragma once
// --replay FILE and --headless --verify-replay FILE: a replay file checked against this game
// (its format, physics version, step rate, level file and car), then played in a window or
// driven again headless and its result compared with the recorded one.

#include "replay/replay.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace siren {

class GameApp;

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

/// --verify-replay: prints the level, the car and both results to `out`; 0 when reproduced, 1
/// when not or when the file is refused (the reason on `err`).
int run_verify_replay(GameApp& app, const std::string& path, std::ostream& out, std::ostream& err);
/// --replay: plays the file in the window until it is closed; 1 when refused.
int run_play_replay(GameApp& app, const std::string& path, std::ostream& err);

/// "city ramps LEVEL 3".
std::string describe_level(const replay::RunFile& run);
/// "car 2, wheels 1, camber -2/-1, suspension 0.2/0.2, paint #FF0000".
std::string describe_car(const replay::CarSetup& car);

} // namespace siren

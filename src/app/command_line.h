#pragma once
// The command line of siren-stunts.
//
//   siren-stunts [--headless] [--seconds N] [--data-dir DIR] [--ad-fill RATE]
//                [--ad-latency SECONDS] [--seed N] [--autoplay [--levels N]] [--script FILE]
//                [--screenshot FILE --scene NAME --after SECONDS] [--width W --height H]
//                [--quality 0|1|2] [--frame-log FILE] [--display-rate HZ]
//   siren-stunts prefs dump [--data-dir DIR]

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace siren {

enum class Command { Play, PrefsDump, Help };

/// The process's exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;      ///< the run failed (a script step, a missing window)
inline constexpr int kExitUsage = 2;       ///< bad command line
inline constexpr int kExitFolderInUse = 3; ///< another copy of the game holds the data folder
inline constexpr int kExitNotSaved = 4;    ///< the run ended with changes that are not saved

struct CommandLine {
    Command command = Command::Play;
    bool headless = false;
    std::optional<float> seconds;      ///< game seconds to run, then exit
    std::string data_dir;              ///< empty: the XDG data folder
    std::optional<float> ad_fill;      ///< 0 to 1
    std::optional<float> ad_latency;   ///< real seconds
    std::optional<std::uint64_t> seed; ///< empty: a fresh seed every run
    bool autoplay = false;
    int levels = 1; ///< levels --autoplay plays in a row
    std::string script;
    std::string screenshot;
    std::string scene;
    float after = 1.0f;
    int width = 1280;
    int height = 720;
    std::string frame_log;           ///< window runs: write every buffer swap here at exit
    std::optional<int> quality;      ///< graphics quality level 0..2 for this run
    std::optional<int> display_rate; ///< window: frames per second the display shows (Hz)
};

/// Parses argv. On a bad command line returns nullopt and puts a message in `error`.
std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args,
                                              std::string& error);

/// The usage text printed by --help and after a bad command line.
const char* usage_text();

/// $XDG_DATA_HOME/siren-stunts, or ~/.local/share/siren-stunts.
std::string default_data_dir();

} // namespace siren

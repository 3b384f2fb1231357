#pragma once
// The command line of siren-stunts. Every flag is a row of the settings table
// (content/settings_table.h), which checks its value and prints --help and the manual page.
//
//   siren-stunts [options]
//   siren-stunts prefs dump [--data-dir DIR]

#include "content/settings_table.h"

#include <optional>
#include <string>
#include <vector>

namespace siren {

enum class Command { Play, PrefsDump, Help, Version, ManPage };

/// The process's exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;      ///< the run failed (a script step, a missing window)
inline constexpr int kExitUsage = 2;       ///< bad command line
inline constexpr int kExitFolderInUse = 3; ///< another copy of the game holds the data folder
inline constexpr int kExitNotSaved = 4;    ///< the run ended with changes that are not saved

struct CommandLine : RunOptions {
    Command command = Command::Play;
};

/// Parses argv. On a bad command line returns nullopt and puts a message in `error`.
std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args,
                                              std::string& error);

/// The usage text printed by --help and after a bad command line.
std::string usage_text();

/// "siren-stunts 0.1.0 (commit abc1234)": what --version prints.
std::string version_text();
/// This build's version and commit.
BuildInfo build_info();

} // namespace siren

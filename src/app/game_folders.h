#pragma once
// Where the game keeps its files, as a desktop expects them:
//
//   settings.ini          $XDG_CONFIG_HOME/siren-stunts   (~/.config/siren-stunts)
//   siren-stunts.log      $XDG_STATE_HOME/siren-stunts    (~/.local/state/siren-stunts)
//   saved state, lock,    $XDG_DATA_HOME/siren-stunts     (~/.local/share/siren-stunts)
//   social event log
//   F12 screenshots       `xdg-user-dir PICTURES`, else the data folder's screenshots/
//
// An XDG variable that is unset, empty or relative is ignored, as the XDG base directory
// rules say. `--data-dir DIR` keeps every one of them in DIR (tests and automation rely on it).

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace siren {

struct GameFolders {
    std::filesystem::path data;   ///< the saved state, its lock, the social event log
    std::filesystem::path config; ///< settings.ini
    std::filesystem::path state;  ///< the log of the last run
    bool one_folder = false;      ///< --data-dir: everything in `data`, screenshots included
};

/// Reads an environment variable; null when unset.
using EnvironmentLookup = std::function<const char*(const char*)>;

/// The folders for `data_dir` (--data-dir; empty: the XDG folders) under `env`.
GameFolders resolve_game_folders(const std::string& data_dir, const EnvironmentLookup& env);
/// The same under the process's environment.
GameFolders resolve_game_folders(const std::string& data_dir);

/// The folder F12 saves screenshots into: the desktop's pictures folder (`xdg-user-dir
/// PICTURES`, run without a shell, when it answers an existing absolute folder other than the
/// home folder), else data/screenshots. With one folder (--data-dir) always data/screenshots.
std::filesystem::path screenshot_folder(const GameFolders& folders);

/// Runs `program` with `args` (found on PATH, no shell) and returns the first line it prints,
/// at most 4096 bytes; empty when it cannot be run, fails or has not ended within 2 s.
std::string first_output_line(const std::string& program, const std::vector<std::string>& args);

/// Moves an older data folder's settings.ini into the config folder once: only when the config
/// folder has none. Returns the log line to write ("" when nothing was moved); a failure is
/// said in `error` and the old file stays where it is.
std::string move_old_settings(const GameFolders& folders, std::string& error);

/// Writes `text` as `file` when there is no such file (never over one): a temporary file,
/// synced, then linked in place. False with `error` when it could not be written; true when
/// written or already there (`written` says which).
bool write_new_file(const std::filesystem::path& file, const std::string& text, bool& written,
                    std::string& error);

} // namespace siren

#pragma once
// One table of every setting the game takes: each settings.ini entry and each command-line flag
// is one row (section, key, flag, type, range, default, unit, help, and where its value lands).
// The rows drive the settings.ini parser, the command-line parser, --help, the commented
// default settings.ini and the manual page siren-stunts(6), so that a setting is described
// once. A flag and a settings.ini entry that set the same thing share their row.

#include "content/game_settings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace siren {

/// What the command line sets for one run besides the settings file's values.
struct RunOptions {
    bool headless = false;
    std::optional<float> seconds;      ///< game seconds to run, then exit
    std::string data_dir;              ///< empty: the desktop's folders (see game_folders.h)
    std::optional<std::uint64_t> seed; ///< empty: a fresh seed every run
    bool autoplay = false;
    int levels = 1; ///< levels --autoplay plays in a row
    std::string script;
    std::string replay;        ///< --replay: a replay file to play in a window
    std::string verify_replay; ///< --verify-replay: a replay file to check headless
    std::string screenshot;
    std::string scene;
    float after = 1.0f;
    int width = 1280;
    int height = 720;
    std::string frame_log;           ///< window runs: write every buffer swap here at exit
    std::optional<int> quality;      ///< graphics quality level for this run
    std::optional<int> display_rate; ///< window: frames per second the display shows (Hz)
    /// Flags whose row is also a settings.ini entry (--ad-fill is [ads] fill_rate): row index
    /// and value, applied over the file's values by apply_setting_flags.
    std::vector<std::pair<std::size_t, std::string>> setting_flags;
};

/// Where a row's value is written: the settings file's values, or the run's options.
struct SettingsTarget {
    GameSettings* game = nullptr;
    RunOptions* run = nullptr;
};

enum class SettingType : unsigned char {
    Switch,   ///< a flag without a value (--headless)
    Bool,     ///< true or false
    Int,      ///< a whole number within the range
    Float,    ///< a number within the range
    Text,     ///< any printable text
    Address,  ///< an http:// or https:// address, or empty
    Choice,   ///< one of `choices` ("auto|always"): the second one sets the flag
    Bindings, ///< the [bindings] section: each line goes to the input module as it stands
    Action,   ///< a flag that picks what the program does (--help)
};

/// Commands a flag row can pick.
enum class SettingAction : unsigned char { None, Help, Version, ManPage };

/// Every C++ type a row's value can land in, as a function from the target to the field.
using SettingField = std::variant<
    std::monostate, bool* (*)(SettingsTarget&), int* (*)(SettingsTarget&),
    long* (*)(SettingsTarget&), std::size_t* (*)(SettingsTarget&), float* (*)(SettingsTarget&),
    std::optional<int>* (*)(SettingsTarget&), std::optional<float>* (*)(SettingsTarget&),
    std::optional<std::uint64_t>* (*)(SettingsTarget&), std::string* (*)(SettingsTarget&)>;

struct SettingRow {
    std::string_view section{};    ///< settings.ini section; empty: a command-line flag only
    std::string_view key{};        ///< settings.ini key; empty with a section: the whole section
    std::string_view flag{};       ///< "--ad-fill"; empty: settings.ini only
    std::string_view value_name{}; ///< the flag's value in the usage text ("RATE")
    SettingType type = SettingType::Text;
    double min = 0.0; ///< Int and Float
    double max = 0.0;
    /// The default as text; empty: read from the target's default value.
    std::string_view default_text{};
    std::string_view unit{}; ///< "s", "bytes", "1/s", "Hz"...
    std::string_view help{};
    std::string_view choices{}; ///< Choice: "first|second"
    SettingField field{};
    SettingAction action = SettingAction::None;
    /// An older name kept working; left out of the default file.
    bool old_name = false;
    /// The flag's second spelling ("-h").
    std::string_view short_flag{};
};

/// Every row, in the order --help, the man page and the default file show them.
std::span<const SettingRow> setting_rows();

/// The row of `section`/`key` in settings.ini, or of a command-line flag; null when unknown.
const SettingRow* find_setting(std::string_view section, std::string_view key);
const SettingRow* find_flag(std::string_view flag);
std::size_t setting_index(const SettingRow& row);

/// The value's description in the row's own words: "a number from 0 to 1", "0, 1 or 2",
/// "'auto' or 'always'"...
std::string setting_range_text(const SettingRow& row);
/// The row's default as it would be written in settings.ini.
std::string setting_default_text(const SettingRow& row);
/// The value the row's field holds in `target`, as settings.ini would spell it ("" for an unset
/// optional value and for rows without a field).
std::string setting_value_text(const SettingRow& row, SettingsTarget target);
/// The row's name as the player writes it: "[ads] fill_rate" or "--seed".
std::string setting_name(const SettingRow& row);

enum class SettingOutcome { Set, Clamped, Refused };

/// Parses `value` by the row and writes it into `target`. Out of range: with `clamp` the
/// nearest end of the range is written (Clamped), without it nothing is (Refused); a value of
/// the wrong kind is always Refused. `message` says why, in the row's words, for anything but
/// Set.
SettingOutcome apply_setting(const SettingRow& row, std::string_view value, SettingsTarget target,
                             bool clamp, std::string& message);

/// The value part of a settings.ini line: surrounding blanks trimmed, a comment after it cut
/// (a '#' or ';' at the start or after a blank), a double-quoted value unquoted (a '#' or ';'
/// inside the quotes stays). Nullopt with `problem` set for an unterminated quote or text
/// after the closing quote.
std::optional<std::string> settings_value(std::string_view raw, std::string& problem);

/// Applies RunOptions::setting_flags over `settings` (the flags were checked when parsed).
void apply_setting_flags(const RunOptions& run, GameSettings& settings);

/// The version of this build and its commit ("0.1.0 (commit abc1234)").
struct BuildInfo {
    std::string_view version;
    std::string_view commit;
};

/// --help: the usage, every flag row, then every settings.ini row with its range and default.
std::string settings_help_text();
/// The manual page siren-stunts(6), in troff, from the same rows.
std::string settings_man_page(const BuildInfo& build);
/// The commented settings.ini written on a first run: every row with its help, range and
/// default, and the default key bindings as comments.
std::string default_settings_ini();

} // namespace siren

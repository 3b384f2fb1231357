#include "content/game_settings.h"

#include "content/settings_table.h"
#include "platform/core/file_read.h"

namespace siren {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool printable(std::string_view s) {
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

bool known_section(std::string_view section) {
    for (const SettingRow& row : setting_rows())
        if (!row.section.empty() && row.section == section) return true;
    return false;
}

} // namespace

void parse_game_settings(std::string_view text, GameSettings& s,
                         std::vector<std::string>& problems) {
    std::string section;
    int line_no = 0;
    // Editors on some systems start a UTF-8 file with a byte-order mark: it is not part of the
    // first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t dropped = 0;
    const std::size_t first = problems.size();
    auto problem = [&](const std::string& what) {
        if (problems.size() - first < GameSettings::kMaxProblems)
            problems.push_back("line " + std::to_string(line_no) + ": " + what);
        else
            ++dropped;
    };
    while (!text.empty()) {
        ++line_no;
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (line.size() > GameSettings::kMaxLineBytes) {
            problem("longer than " + std::to_string(GameSettings::kMaxLineBytes) +
                    " bytes, skipped");
            continue;
        }
        line = trim(line);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (!printable(line)) {
            problem("control characters, skipped");
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            const std::string_view after =
                close == std::string_view::npos ? std::string_view() : trim(line.substr(close + 1));
            if (close == std::string_view::npos ||
                (!after.empty() && after.front() != '#' && after.front() != ';')) {
                problem("a section header must end with ']'");
                continue;
            }
            section = std::string(trim(line.substr(1, close - 1)));
            if (!known_section(section)) problem("unknown section [" + section + "]");
            continue;
        }
        const std::size_t eq = line.find('=');
        if (section == "bindings") {
            // Handed to the input module as it stands, less a comment after the inputs.
            std::string why;
            const std::optional<std::string> inputs =
                eq == std::string_view::npos ? std::optional<std::string>(std::string(line))
                                             : settings_value(line.substr(eq + 1), why);
            if (!inputs) {
                problem(why);
                continue;
            }
            if (eq != std::string_view::npos) {
                s.bindings.append(trim(line.substr(0, eq)));
                s.bindings.append(" = ");
            }
            s.bindings.append(*inputs);
            s.bindings.push_back('\n');
            continue;
        }
        if (eq == std::string_view::npos) {
            problem("expected 'key = value'");
            continue;
        }
        const std::string key(trim(line.substr(0, eq)));
        const SettingRow* row = find_setting(section, key);
        if (row == nullptr) {
            problem("unknown setting '" + key + "'" +
                    (section.empty() ? "" : " in [" + section + "]"));
            continue;
        }
        std::string why;
        const std::optional<std::string> value = settings_value(line.substr(eq + 1), why);
        if (!value) {
            problem(key + ": " + why);
            continue;
        }
        if (apply_setting(*row, *value, SettingsTarget{&s, nullptr}, true, why) !=
            SettingOutcome::Set)
            problem(key + " " + why);
    }
    if (dropped > 0) problems.push_back(std::to_string(dropped) + " more problems not shown");
}

GameSettings load_game_settings(const std::string& path, std::vector<std::string>& problems) {
    GameSettings s;
    FileReadResult read = read_regular_file(path, GameSettings::kMaxFileBytes);
    switch (read.status) {
    case FileReadStatus::Ok:
        parse_game_settings(read.text, s, problems);
        break;
    case FileReadStatus::Missing:
        break; // no settings file: every default holds
    case FileReadStatus::TooLarge:
        problems.push_back("larger than " + std::to_string(GameSettings::kMaxFileBytes) +
                           " bytes: ignored, defaults used");
        break;
    case FileReadStatus::NotRegular:
        problems.push_back(
            "is not a regular file (a FIFO, device or folder): ignored, defaults used");
        break;
    case FileReadStatus::Failed:
        problems.push_back("cannot be read (" + read.error + "): ignored, defaults used");
        break;
    }
    return s;
}

} // namespace siren

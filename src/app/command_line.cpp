/*
 * Turns the argument list into a CommandLine, or into nullopt with a message. A leading "prefs
 * dump" is consumed first; every further option is looked up in the settings table, whose row
 * decides whether a value follows and how it is checked. Combinations that exclude each other are
 * tested after the loop, so the order of the flags does not affect those tests.
 */
#include "app/command_line.h"

#include "app/build_info.h"

namespace siren {

std::string usage_text() {
    return settings_help_text();
}

BuildInfo build_info() {
    return BuildInfo{.version = kBuildVersion, .commit = kBuildCommit};
}

std::string version_text() {
    return "siren-stunts " + std::string(kBuildVersion) + " (commit " + std::string(kBuildCommit) +
           ")\n";
}

std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args,
                                              std::string& error) {
    CommandLine cl;
    std::size_t i = 0;
    // The word counts as a command only in first place; later on it is looked up like any option
    // and refused if the table has no such flag.
    if (args.size() >= 2 && args[0] == "prefs") {
        if (args[1] != "dump") {
            error = "unknown prefs command '" + args[1] + "' (known: dump)";
            return std::nullopt;
        }
        cl.command = Command::PrefsDump;
        i = 2;
    } else if (!args.empty() && args[0] == "prefs") {
        // Reached when "prefs" is the only argument, since the branch above needs two.
        error = "prefs needs a command (dump)";
        return std::nullopt;
    }
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        const SettingRow* row = find_flag(a);
        if (row == nullptr) {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
        switch (row->action) {
        case SettingAction::Help:
            // Parsing goes on after this, so a bad option behind --help is still an error, and of
            // several such flags the last one wins.
            cl.command = Command::Help;
            continue;
        case SettingAction::Version:
            cl.command = Command::Version;
            continue;
        case SettingAction::ManPage:
            cl.command = Command::ManPage;
            continue;
        case SettingAction::None:
            break;
        }
        std::string value;
        if (row->type != SettingType::Switch) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            // An empty value is never meant: `--data-dir ""` from an unset variable must not
            // fall back to the default folder, nor `--script ""` to playing.
            if (args[i + 1].empty()) {
                error = a + " needs a value, got an empty one";
                return std::nullopt;
            }
            // Stepping i here keeps the loop from reading the value as an option: for a flag at
            // index 0 the value is at 1 and the loop resumes at 2.
            value = args[++i];
        }
        // A flag that is also a settings.ini entry is checked here and applied over the
        // file's value once the file is read.
        GameSettings checked;
        const bool in_file = !row->section.empty();
        std::string why;
        if (apply_setting(*row, value, SettingsTarget{&checked, &cl}, false, why) !=
            SettingOutcome::Set) {
            error = a + " " + why;
            return std::nullopt;
        }
        // Only the text and the row's index are kept, because checked is a scratch object that
        // ends with this pass. A repeated flag adds a second entry, in the order given.
        if (in_file) cl.setting_flags.emplace_back(setting_index(*row), value);
    }
    if (cl.command == Command::PrefsDump && (cl.headless || cl.seconds || cl.autoplay)) {
        error = "prefs dump takes only --data-dir";
        return std::nullopt;
    }
    // An empty string can stand for "not given" in these tests because the loop refuses empty
    // values.
    if (!cl.verify_replay.empty() && !cl.headless) {
        error = "--verify-replay needs --headless";
        return std::nullopt;
    }
    if (!cl.replay.empty() && cl.headless) {
        error = "--replay plays in a window; to check a replay headless use --verify-replay";
        return std::nullopt;
    }
    const int replays = static_cast<int>(!cl.replay.empty()) + !cl.verify_replay.empty();
    if (replays > 1 || (replays == 1 && (!cl.script.empty() || !cl.screenshot.empty() ||
                                         cl.autoplay || cl.seconds))) {
        error = "--replay and --verify-replay take no --script, --screenshot, --autoplay or "
                "--seconds, nor each other";
        return std::nullopt;
    }
    if (!cl.screenshot.empty() && cl.scene.empty()) {
        error = "--screenshot needs --scene NAME";
        return std::nullopt;
    }
    return cl;
}

} // namespace siren

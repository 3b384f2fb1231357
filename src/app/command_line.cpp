/*
 * Turns the program's arguments into a CommandLine or an error message, and works out the data
 * folder to use when none is given. The parser settles the command from the leading words, then
 * walks the options from left to right. Numbers go through two helpers that accept a string only
 * when the whole of it is a number in range. Checks that span several options come last, when the
 * fields have their final values. The first problem ends the parse and drops the half-filled
 * result. The arguments must not include the program's name, since index 0 is already read as a
 * command or option.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace siren {

namespace {

// Reads the whole of `s` as a float from lo to hi, both ends included. from_chars skips no leading
// blanks and takes no plus sign, and the end check refuses leftovers: "5s" parses as 5 but stops
// before the s, so it fails. `out` is written only on success.
bool to_float(const std::string& s, float lo, float hi, float& out) {
    float v = 0.0f;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads "inf" and "nan". Both range comparisons are false for a NaN, so
    // without isfinite it would pass.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// The whole-number counterpart of to_float. A number too big for Int comes back as an error code
// instead of wrapping, and an unsigned Int takes no minus sign, so "-1" fails for --seed.
template <class Int> bool to_int(const std::string& s, Int lo, Int hi, Int& out) {
    Int v{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

} // namespace

// The ranges and exit statuses are repeated here by hand: change them together with the checks in
// parse_command_line and the kExit constants.
const char* usage_text() {
    return "Usage:\n"
           "  siren-stunts [options]          play (a window, or --headless)\n"
           "  siren-stunts prefs dump [--data-dir DIR]\n"
           "                                  print the saved state: KEY<TAB>TYPE<TAB>VALUE\n"
           "Options:\n"
           "  --headless            run without a window\n"
           "  --seconds N           run N seconds of game time, then exit\n"
           "  --data-dir DIR        where the saved state, settings and logs live\n"
           "  --ad-fill RATE        chance 0..1 that an ad request fills\n"
           "  --ad-latency SECONDS  how long an ad takes to load\n"
           "  --seed N              seed of the game's random numbers\n"
           "  --autoplay            let the autopilot play the first level\n"
           "  --levels N            with --autoplay: play N levels, one after the other\n"
           "  --script FILE         run an automation script and exit\n"
           "  --screenshot FILE     render SCENE after SECONDS to a PNG and exit\n"
           "      --scene NAME --after SECONDS --width W --height H\n"
           "  --quality 0|1|2       graphics quality level for this run\n"
           "  --frame-log FILE      window: log every buffer swap to FILE (performance runs)\n"
           "  --display-rate HZ     window: the display's refresh rate, when the system's is "
           "wrong\n"

           "Exit status: 0 done, 1 the run failed, 2 bad command line, 3 the data folder is in\n"
           "use by another copy, 4 changes could not be saved.\n";
}

std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args,
                                              std::string& error) {
    CommandLine cl;
    std::size_t i = 0;
    // `prefs` is a command only as the first argument; further along it is reported as an unknown
    // option.
    if (args.size() >= 2 && args[0] == "prefs") {
        if (args[1] != "dump") {
            error = "unknown prefs command '" + args[1] + "' (known: dump)";
            return std::nullopt;
        }
        cl.command = Command::PrefsDump;
        i = 2;
    } else if (!args.empty() && args[0] == "prefs") {
        error = "prefs needs a command (dump)";
        return std::nullopt;
    }
    // Steps `i` onto the flag's argument and returns it, so the loop's own ++i then moves past
    // both: for --seed 7 at indexes 0 and 1, `i` becomes 1 here and 2 in the loop. The text is
    // taken as it stands, so `--script --headless` names a file "--headless". On null, `error` is
    // already set and the caller only has to return.
    auto value = [&](const std::string& flag) -> const std::string* {
        if (i + 1 >= args.size()) {
            error = flag + " needs a value";
            return nullptr;
        }
        // An empty value is never meant: `--data-dir ""` from an unset variable must not fall
        // back to the default folder, nor `--script ""` to playing.
        if (args[i + 1].empty()) {
            error = flag + " needs a value, got an empty one";
            return nullptr;
        }
        return &args[++i];
    };
    // An option given twice keeps its last value.
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        const std::string* v = nullptr;
        if (a == "--help" || a == "-h") {
            // The parse goes on from here: a bad option further along still fails, and `prefs dump
            // --help` ends up as Help.
            cl.command = Command::Help;
        } else if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--autoplay") {
            cl.autoplay = true;
        } else if (a == "--data-dir") {
            if (!(v = value(a))) return std::nullopt;
            cl.data_dir = *v;
        } else if (a == "--seconds") {
            float f;
            if (!(v = value(a))) return std::nullopt;
            if (!to_float(*v, 0.0f, 1e7f, f)) {
                error = "--seconds must be a number of seconds from 0, got '" + *v + "'";
                return std::nullopt;
            }
            cl.seconds = f;
        } else if (a == "--ad-fill") {
            float f;
            if (!(v = value(a))) return std::nullopt;
            if (!to_float(*v, 0.0f, 1.0f, f)) {
                error = "--ad-fill must be a rate from 0 to 1, got '" + *v + "'";
                return std::nullopt;
            }
            cl.ad_fill = f;
        } else if (a == "--ad-latency") {
            float f;
            if (!(v = value(a))) return std::nullopt;
            if (!to_float(*v, 0.0f, 600.0f, f)) {
                error = "--ad-latency must be seconds from 0 to 600, got '" + *v + "'";
                return std::nullopt;
            }
            cl.ad_latency = f;
        } else if (a == "--seed") {
            if (!(v = value(a))) return std::nullopt;
            std::uint64_t seed = 0;
            // Int is spelled out because 0 and UINT64_MAX have different types, so it could not be
            // deduced.
            if (!to_int<std::uint64_t>(*v, 0, UINT64_MAX, seed)) {
                error = "--seed must be a whole number, got '" + *v + "'";
                return std::nullopt;
            }
            cl.seed = seed;
        } else if (a == "--levels") {
            if (!(v = value(a))) return std::nullopt;
            if (!to_int(*v, 1, 1000, cl.levels)) {
                error = "--levels must be a count from 1 to 1000, got '" + *v + "'";
                return std::nullopt;
            }
        } else if (a == "--script") {
            if (!(v = value(a))) return std::nullopt;
            cl.script = *v;
        } else if (a == "--screenshot") {
            if (!(v = value(a))) return std::nullopt;
            cl.screenshot = *v;
        } else if (a == "--scene") {
            if (!(v = value(a))) return std::nullopt;
            cl.scene = *v;
        } else if (a == "--after") {
            if (!(v = value(a))) return std::nullopt;
            if (!to_float(*v, 0.0f, 3600.0f, cl.after)) {
                error = "--after must be seconds from 0 to 3600, got '" + *v + "'";
                return std::nullopt;
            }
        } else if (a == "--quality") {
            if (!(v = value(a))) return std::nullopt;
            int q = 0;
            if (!to_int(*v, 0, 2, q)) {
                error = "--quality must be 0, 1 or 2, got '" + *v + "'";
                return std::nullopt;
            }
            cl.quality = q;
        } else if (a == "--display-rate") {
            if (!(v = value(a))) return std::nullopt;
            int hz = 0;
            if (!to_int(*v, 1, 1000, hz)) {
                error = "--display-rate must be 1 to 1000 Hz, got '" + *v + "'";
                return std::nullopt;
            }
            cl.display_rate = hz;
        } else if (a == "--frame-log") {
            if (!(v = value(a))) return std::nullopt;
            cl.frame_log = *v;
        } else if (a == "--width" || a == "--height") {
            if (!(v = value(a))) return std::nullopt;
            // `a` still names the flag, because value() moved `i` and not this reference.
            int& field = a == "--width" ? cl.width : cl.height;
            if (!to_int(*v, 64, 8192, field)) {
                error = a + " must be from 64 to 8192 pixels, got '" + *v + "'";
                return std::nullopt;
            }
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    // `cl.seconds` tests whether the option was given, not its value, so --seconds 0 is refused
    // too.
    if (cl.command == Command::PrefsDump && (cl.headless || cl.seconds || cl.autoplay)) {
        error = "prefs dump takes only --data-dir";
        return std::nullopt;
    }
    // The delay and the picture size have defaults, but the scene has none. Its name is not
    // compared with the known scenes here.
    if (!cl.screenshot.empty() && cl.scene.empty()) {
        error = "--screenshot needs --scene NAME";
        return std::nullopt;
    }
    return cl;
}

// The first usable place wins. XDG_DATA_HOME counts only as an absolute path: with "data" or an
// empty value, HOME is tried next. The last resort is relative to the current directory. This only
// builds the path and creates nothing.
std::string default_data_dir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/siren-stunts";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/siren-stunts";
    return ".siren-stunts";
}

} // namespace siren

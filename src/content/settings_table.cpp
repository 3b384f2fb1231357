/*
 * Keeps one table of rows, each a command-line flag, a settings.ini key or both, and derives from
 * it the lookup, the parsing, the range checks, the help, the manual page and the default settings
 * file. A row's accessor returns a pointer to its field inside a SettingsTarget, and the type of
 * that pointer picks the code that reads or writes it. Text goes in through apply_setting and
 * comes back out through field_text, so printed defaults are read from default-constructed structs
 * unless a row words its own. Flag values kept in RunOptions are written by apply_setting_flags,
 * which has to run after the file's values for the flags to win.
 */
#include "content/settings_table.h"

#include "platform/input/input_bindings.h"
#include "platform/scene/quality.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace siren {

namespace {

using T = SettingsTarget;
using S = SettingType;

// The ends of int as doubles, the type of a row's min and max. The gameID row takes them to allow
// any int, because leaving both ends at 0 would mean "no range" to set_integer and skip the check.
constexpr double kIntMin = static_cast<double>(std::numeric_limits<int>::min());
constexpr double kIntMax = static_cast<double>(std::numeric_limits<int>::max());

// The quality row's default and range: the engine, the renderer and the first run read the
// same constants (platform/scene/quality.h).
constexpr char kQualityDefault[] = {static_cast<char>('0' + kQualityFirstRun), '\0'};

// The rows of one section must stay together, since the writers below start a new heading whenever
// the section changes. A row's position is also its index in RunOptions::setting_flags. The '+'
// before each accessor turns the lambda into a plain function pointer, which the row's variant
// holds. An accessor follows t.run or t.game without a check, so that half of the target must be
// set. Help texts carry no full stop: the manual page adds it.
const std::array kRows = {
    // --- what the program does ---------------------------------------------------------------
    SettingRow{.flag = "--help",
               .type = S::Action,
               .help = "print this list of options and settings, then exit",
               .action = SettingAction::Help,
               .short_flag = "-h"},
    SettingRow{.flag = "--version",
               .type = S::Action,
               .help = "print the version and the commit it was built from, then exit",
               .action = SettingAction::Version},
    SettingRow{.flag = "--man-page",
               .type = S::Action,
               .help = "print the manual page siren-stunts(6) in troff, then exit",
               .action = SettingAction::ManPage},
    // --- one run -----------------------------------------------------------------------------
    SettingRow{.flag = "--headless",
               .type = S::Switch,
               .help = "run without a window",
               .field = +[](T& t) { return &t.run->headless; }},
    SettingRow{.flag = "--seconds",
               .value_name = "N",
               .type = S::Float,
               .min = 0,
               .max = 1e7,
               .default_text = "until closed",
               .unit = "s",
               .help = "run N seconds of game time, then exit",
               .field = +[](T& t) { return &t.run->seconds; }},
    SettingRow{.flag = "--data-dir",
               .value_name = "DIR",
               .type = S::Text,
               .default_text = "the desktop's folders",
               .help = "keep everything in DIR: the saved state, settings.ini, the log and "
                       "screenshots",
               .field = +[](T& t) { return &t.run->data_dir; }},
    SettingRow{.flag = "--seed",
               .value_name = "N",
               .type = S::Int,
               .default_text = "a fresh one every run",
               .help = "seed of the game's random numbers: names, obstacles",
               .field = +[](T& t) { return &t.run->seed; }},
    SettingRow{.flag = "--autoplay",
               .type = S::Switch,
               .help = "boot, click LEVEL 1 and let the autopilot drive it",
               .field = +[](T& t) { return &t.run->autoplay; }},
    SettingRow{.flag = "--levels",
               .value_name = "N",
               .type = S::Int,
               .min = 1,
               .max = 1000,
               .help = "with --autoplay: play N levels, one after the other",
               .field = +[](T& t) { return &t.run->levels; }},
    SettingRow{.flag = "--script",
               .value_name = "FILE",
               .type = S::Text,
               .help = "run an automation script (tools/scripts/*.siren), then exit",
               .field = +[](T& t) { return &t.run->script; }},
    SettingRow{.flag = "--replay",
               .value_name = "FILE",
               .type = S::Text,
               .help = "play a replay file (replays/*.siren-run) in a window; the saved game is "
                       "not touched",
               .field = +[](T& t) { return &t.run->replay; }},
    SettingRow{.flag = "--verify-replay",
               .value_name = "FILE",
               .type = S::Text,
               .help = "with --headless: drive a replay file's run again and print its level, car "
                       "and finish time; exit 0 when the recorded result is reproduced, 1 when "
                       "not or when the file is refused; the saved game is not touched",
               .field = +[](T& t) { return &t.run->verify_replay; }},
    SettingRow{.flag = "--screenshot",
               .value_name = "FILE",
               .type = S::Text,
               .help = "render --scene after --after seconds to a PNG, then exit",
               .field = +[](T& t) { return &t.run->screenshot; }},
    SettingRow{.flag = "--scene",
               .value_name = "NAME",
               .type = S::Text,
               .help = "with --screenshot: the scene to render",
               .field = +[](T& t) { return &t.run->scene; }},
    SettingRow{.flag = "--after",
               .value_name = "SECONDS",
               .type = S::Float,
               .min = 0,
               .max = 3600,
               .unit = "s",
               .help = "with --screenshot: game seconds before the picture",
               .field = +[](T& t) { return &t.run->after; }},
    SettingRow{.flag = "--width",
               .value_name = "W",
               .type = S::Int,
               .min = 64,
               .max = 8192,
               .unit = "pixels",
               .help = "width of the window or the picture",
               .field = +[](T& t) { return &t.run->width; }},
    SettingRow{.flag = "--height",
               .value_name = "H",
               .type = S::Int,
               .min = 64,
               .max = 8192,
               .unit = "pixels",
               .help = "height of the window or the picture",
               .field = +[](T& t) { return &t.run->height; }},
    SettingRow{.flag = "--quality",
               .value_name = "LEVEL",
               .type = S::Int,
               .min = kQualityLowest,
               .max = kQualityHighest,
               .default_text = kQualityDefault,
               .help = "graphics quality for this run, low to high; without it the choice in "
                       "SETTINGS holds, which a first run starts at the default",
               .field = +[](T& t) { return &t.run->quality; }},
    SettingRow{.flag = "--frame-log",
               .value_name = "FILE",
               .type = S::Text,
               .help = "window: log every buffer swap to FILE at exit (performance runs)",
               .field = +[](T& t) { return &t.run->frame_log; }},
    SettingRow{.flag = "--display-rate",
               .value_name = "HZ",
               .type = S::Int,
               .min = 1,
               .max = 1000,
               .default_text = "the system's",
               .unit = "Hz",
               .help = "window: the display's refresh rate, when the system's is wrong",
               .field = +[](T& t) { return &t.run->display_rate; }},
    // --- [ads] -------------------------------------------------------------------------------
    SettingRow{.section = "ads",
               .key = "app_id",
               .help = "the ad network's id of this game",
               .field = +[](T& t) { return &t.game->ads.app_id; }},
    SettingRow{.section = "ads",
               .key = "interstitial_high",
               .help = "ad unit of the first interstitial tried",
               .field = +[](T& t) { return &t.game->ads.interstitial_high; }},
    SettingRow{.section = "ads",
               .key = "interstitial_medium",
               .help = "ad unit of the second interstitial tried",
               .field = +[](T& t) { return &t.game->ads.interstitial_medium; }},
    SettingRow{.section = "ads",
               .key = "interstitial_low",
               .help = "ad unit of the last interstitial tried",
               .field = +[](T& t) { return &t.game->ads.interstitial_low; }},
    SettingRow{.section = "ads",
               .key = "banner",
               .help = "ad unit of the banner",
               .field = +[](T& t) { return &t.game->ads.banner; }},
    SettingRow{.section = "ads",
               .key = "fill_rate",
               .flag = "--ad-fill",
               .value_name = "RATE",
               .type = S::Float,
               .min = 0,
               .max = 1,
               .help = "chance that an ad request fills, in the ad simulation",
               .field = +[](T& t) { return &t.game->ads.fill_rate; }},
    SettingRow{.section = "ads",
               .key = "latency_seconds",
               .flag = "--ad-latency",
               .value_name = "SECONDS",
               .type = S::Float,
               .min = 0,
               .max = 600,
               .unit = "s",
               .help = "real seconds an ad takes to load",
               .field = +[](T& t) { return &t.game->ads.latency_seconds; }},
    SettingRow{.section = "ads",
               .key = "interstitial_first_seconds",
               .type = S::Float,
               .min = 0,
               .max = 3600,
               .unit = "s",
               .help = "seconds of play before the first interstitial",
               .field = +[](T& t) { return &t.game->ads.interstitial_first_seconds; }},
    SettingRow{.section = "ads",
               .key = "interstitial_gap_seconds",
               .type = S::Float,
               .min = 0,
               .max = 3600,
               .unit = "s",
               .help = "seconds of play at least between two interstitials",
               .field = +[](T& t) { return &t.game->ads.interstitial_gap_seconds; }},
    SettingRow{.section = "ads",
               .key = "interstitial_after_first_finish",
               .type = S::Bool,
               .help = "no interstitial before the first finished level of a run",
               .field = +[](T& t) { return &t.game->ads.interstitial_after_first_finish; }},
    // --- [crosspromotion] --------------------------------------------------------------------
    SettingRow{.section = "crosspromotion",
               .key = "jsonRawURL",
               .type = S::Address,
               .default_text = "",
               .help = "address of the feed of our other games; empty: the bundled feed",
               .field = +[](T& t) { return &t.game->cross_promotion.jsonRawURL; }},
    SettingRow{.section = "crosspromotion",
               .key = "percentage",
               .type = S::Int,
               .min = 0,
               .max = 100,
               .unit = "%",
               .help = "chance of the feed's featured \"newGame\"",
               .field = +[](T& t) { return &t.game->cross_promotion.percentage; }},
    SettingRow{.section = "crosspromotion",
               .key = "gameID",
               .type = S::Int,
               .min = kIntMin,
               .max = kIntMax,
               .help = "our own id in the feed, never shown",
               .field = +[](T& t) { return &t.game->cross_promotion.gameID; }},
    SettingRow{.section = "crosspromotion",
               .key = "feed_max_bytes",
               .type = S::Int,
               .min = 1024,
               .max = 16.0 * 1024 * 1024,
               .unit = "bytes",
               .help = "largest feed downloaded",
               .field = +[](T& t) { return &t.game->cross_promotion.net.max_text_bytes; }},
    SettingRow{.section = "crosspromotion",
               .key = "picture_max_bytes",
               .type = S::Int,
               .min = 1024,
               .max = 64.0 * 1024 * 1024,
               .unit = "bytes",
               .help = "largest picture downloaded",
               .field = +[](T& t) { return &t.game->cross_promotion.net.max_image_bytes; }},
    SettingRow{.section = "crosspromotion",
               .key = "picture_max_side",
               .type = S::Int,
               .min = 1,
               .max = 4096,
               .unit = "pixels",
               .help = "widest or tallest picture accepted",
               .field = +[](T& t) { return &t.game->cross_promotion.net.max_image_side; }},
    SettingRow{.section = "crosspromotion",
               .key = "connect_timeout_seconds",
               .type = S::Float,
               .min = 0.1,
               .max = 60,
               .unit = "s",
               .help = "time to connect, name lookup and TLS included",
               .field = +[](T& t) { return &t.game->cross_promotion.net.connect_timeout_seconds; }},
    SettingRow{.section = "crosspromotion",
               .key = "total_timeout_seconds",
               .type = S::Float,
               .min = 0.1,
               .max = 600,
               .unit = "s",
               .help = "time a whole download may take, redirects included",
               .field = +[](T& t) { return &t.game->cross_promotion.net.total_timeout_seconds; }},
    SettingRow{.section = "crosspromotion",
               .key = "low_speed_bytes_per_second",
               .type = S::Int,
               .min = 1,
               .max = 1024 * 1024,
               .unit = "bytes/s",
               .help = "a download slower than this for low_speed_seconds is cut off",
               .field =
                   +[](T& t) { return &t.game->cross_promotion.net.low_speed_bytes_per_second; }},
    SettingRow{.section = "crosspromotion",
               .key = "low_speed_seconds",
               .type = S::Float,
               .min = 1,
               .max = 600,
               .unit = "s",
               .help = "how long a download may stay below low_speed_bytes_per_second",
               .field = +[](T& t) { return &t.game->cross_promotion.net.low_speed_seconds; }},
    SettingRow{.section = "crosspromotion",
               .key = "max_redirects",
               .type = S::Int,
               .min = 0,
               .max = 10,
               .help = "redirects followed at most",
               .field = +[](T& t) { return &t.game->cross_promotion.net.max_redirects; }},
    SettingRow{.section = "crosspromotion",
               .key = "max_parallel_requests",
               .type = S::Int,
               .min = 1,
               .max = 16,
               .help = "downloads at once; more wait their turn",
               .field = +[](T& t) { return &t.game->cross_promotion.net.max_parallel_requests; }},
    SettingRow{.section = "promo",
               .key = "feed_url",
               .type = S::Address,
               .default_text = "",
               .help = "the older name of [crosspromotion] jsonRawURL",
               .field = +[](T& t) { return &t.game->cross_promotion.jsonRawURL; },
               .old_name = true},
    // --- [controls] --------------------------------------------------------------------------
    SettingRow{.section = "controls",
               .key = "touch_buttons",
               .type = S::Choice,
               .help = "auto: the touch buttons show after a touch; always: all the time",
               .choices = "auto|always",
               .field = +[](T& t) { return &t.game->controls.always_show_touch; }},
    SettingRow{.section = "controls",
               .key = "steer_ramp_up",
               .type = S::Float,
               .min = 0.5,
               .max = 50,
               .default_text = "4",
               .unit = "1/s",
               .help = "how fast keys and touch buttons turn the wheel toward the held side",
               .field = +[](T& t) { return &t.game->controls.steer_ramp_up; }},
    SettingRow{.section = "controls",
               .key = "steer_ramp_back",
               .type = S::Float,
               .min = 0.5,
               .max = 50,
               .default_text = "8",
               .unit = "1/s",
               .help = "how fast the wheel comes back to straight once a key is released",
               .field = +[](T& t) { return &t.game->controls.steer_ramp_back; }},
    // --- [race] ------------------------------------------------------------------------------
    SettingRow{.section = "race",
               .key = "ghost",
               .type = S::Bool,
               .help = "a translucent ghost car drives the level's best run beside you",
               .field = +[](T& t) { return &t.game->race.ghost; }},
    // --- [gifts] -----------------------------------------------------------------------------
    SettingRow{.section = "gifts",
               .key = "website",
               .help = "the page the website gift opens",
               .field = +[](T& t) { return &t.game->gift_website; }},
    SettingRow{.section = "gifts",
               .key = "social",
               .help = "the page the follow gift opens",
               .field = +[](T& t) { return &t.game->gift_social; }},
    SettingRow{.section = "gifts",
               .key = "video",
               .help = "the page the video gift opens",
               .field = +[](T& t) { return &t.game->gift_video; }},
    SettingRow{.section = "gifts",
               .key = "rating",
               .help = "the store page the rating gift opens",
               .field = +[](T& t) { return &t.game->gift_rating; }},
    // --- [bindings] --------------------------------------------------------------------------
    SettingRow{.section = "bindings",
               .type = S::Bindings,
               .help = "ACTION = INPUT, INPUT...: the keys, gamepad buttons and stick halves of "
                       "a driving action (none: no input); the actions left out keep theirs",
               .field = +[](T& t) { return &t.game->bindings; }},
};

// Writes whole values without a fraction or an exponent, so 1e7 gives "10000000" and 16.0 * 1024 *
// 1024 gives "16777216"; others take the shortest digits that read back the same, so 0.1 gives
// "0.1". The 1e15 limit keeps the cast well inside long long.
std::string number_text(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Stays in float on purpose: to_chars then gives the shortest digits that read back as the same
// float. Passed through a double, 0.1f would come out as 0.10000000149011612.
std::string float_text(float v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Joins several lambdas into one visitor for std::visit. A lambda that names the exact pointer
// type wins over a generic one taking auto, so the auto lambda serves as the fallback for the
// remaining types.
template <class... F> struct Overload : F... { using F::operator()...; };
// Deduces the base classes from the lambdas in the braces, whose types cannot be written out.
template <class... F> Overload(F...) -> Overload<F...>;

// Accepts exactly these lower-case words; "True" is not one of them. `out` is written only when a
// word matches, and the result tells whether one did, not which value it gave.
bool parse_bool(std::string_view v, bool& out) {
    for (const std::string_view t : {"true", "yes", "on", "1"})
        if (v == t) return out = true, true;
    // The comma makes the return value true for a recognised word, although the value stored is
    // false.
    for (const std::string_view f : {"false", "no", "off", "0"})
        if (v == f) return out = false, true;
    return false;
}

// Looks at the scheme only, in lower case; what follows it is not examined. An empty text passes
// because it is a valid choice for an address row.
bool is_address(std::string_view v) {
    return v.empty() || v.starts_with("https://") || v.starts_with("http://");
}

// Drops blanks and tabs at both ends and, at the back only, a '\r', so a line that ended in "\r\n"
// leaves no stray character in the value. A text of nothing but blanks becomes empty.
std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return std::string(s);
}

// Integral values of a whole-number row, as the row's field holds them.
template <class Int>
SettingOutcome set_integer(const SettingRow& row, std::string_view value, Int& field, bool clamp,
                           std::string& message) {
    using Wide = std::conditional_t<std::is_unsigned_v<Int>, unsigned long long, long long>;
    // Parsing in the widest type of the field's own signedness keeps a number too large for the
    // field readable, so it can be compared with the range instead of wrapping. For an unsigned
    // field from_chars takes no minus sign, so "-1" is refused.
    Wide v{};
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // The whole text must be the number: "12px" stops early at 'p' and an empty text is no number,
    // so both are refused. A number too long even for the wide type is refused too, also when
    // clamping is on.
    if (ec == std::errc::result_out_of_range || end != value.data() + value.size() ||
        ec != std::errc()) {
        message = "must be " + setting_range_text(row) + ", got '" + std::string(value) + "'";
        return SettingOutcome::Refused;
    }
    // A range of 0 to 0 stands for "not given", as in the --seed row. The cast below is unchecked,
    // so a row whose field is narrower than 64 bits needs a real range.
    if (row.min == 0.0 && row.max == 0.0) { // no range: the field's own
        field = static_cast<Int>(v);
        return SettingOutcome::Set;
    }
    // The bounds are kept as doubles in the row; the casts are exact for the whole numbers the
    // table uses.
    const auto lo = static_cast<Wide>(row.min);
    const auto hi = static_cast<Wide>(row.max);
    if (v >= lo && v <= hi) {
        field = static_cast<Int>(v);
        return SettingOutcome::Set;
    }
    // Without clamping, an out-of-range number is an error and the field keeps its value.
    if (!clamp) {
        message = "must be " + setting_range_text(row) + ", got '" + std::string(value) + "'";
        return SettingOutcome::Refused;
    }
    // Reached only outside the range, so a value not below lo must be above hi. For percentage,
    // 150 stores 100 and the message reads "is 150, outside 0 to 100: 100 used"; the caller can
    // put the setting's name in front.
    const Wide used = v < lo ? lo : hi;
    field = static_cast<Int>(used);
    message = "is " + std::string(value) + ", outside " + number_text(row.min) + " to " +
              number_text(row.max) + ": " + std::to_string(used) + " used";
    return SettingOutcome::Clamped;
}

// The float counterpart of set_integer, with one difference: 0 to 0 has no special meaning here
// and would admit nothing but 0, so a Float row has to state its range.
SettingOutcome set_number(const SettingRow& row, std::string_view value, float& field, bool clamp,
                          std::string& message) {
    float v = 0.0f;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // from_chars also reads "inf" and "nan", so finiteness is checked apart. A NaN would fail both
    // comparisons below and, when clamping, end up as the upper bound.
    if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(v)) {
        message = "must be " + setting_range_text(row) + ", got '" + std::string(value) + "'";
        return SettingOutcome::Refused;
    }
    // The bounds are narrowed to float before comparing, so that "0.1" typed for a minimum of 0.1
    // is compared with the same float and counts as inside.
    const auto lo = static_cast<float>(row.min);
    const auto hi = static_cast<float>(row.max);
    if (v >= lo && v <= hi) {
        field = v;
        return SettingOutcome::Set;
    }
    if (!clamp) {
        message = "must be " + setting_range_text(row) + ", got '" + std::string(value) + "'";
        return SettingOutcome::Refused;
    }
    // A latency_seconds of 900 stores 600, with the message "is 900, outside 0 to 600: 600 used".
    // The number used is printed from the field itself, so the message shows what was really
    // stored.
    field = v < lo ? lo : hi;
    message = "is " + std::string(value) + ", outside " + number_text(row.min) + " to " +
              number_text(row.max) + ": " + float_text(field) + " used";
    return SettingOutcome::Clamped;
}

// Reads the row's field and writes it as the text the settings file would hold. An action has no
// field and gives an empty text, as does an optional that is unset; callers take that as "no
// default to show". The generic lambda at the end prints the plain whole-number fields.
std::string field_text(const SettingRow& row, SettingsTarget target) {
    return std::visit(Overload{[](std::monostate) { return std::string(); },
                               [&](bool* (*f)(T&)) {
                                   // A bool field serves both true/false rows and two-way choices,
                                   // so the row's type decides the words. With "auto|always",
                                   // false gives "auto" and true gives "always", matching what
                                   // apply_setting stores.
                                   const bool b = *f(target);
                                   if (row.type == S::Choice) {
                                       const std::size_t bar = row.choices.find('|');
                                       return std::string(b ? row.choices.substr(bar + 1)
                                                            : row.choices.substr(0, bar));
                                   }
                                   return std::string(b ? "true" : "false");
                               },
                               [&](std::string* (*f)(T&)) { return *f(target); },
                               [&](float* (*f)(T&)) { return float_text(*f(target)); },
                               [&](std::optional<float>* (*f)(T&)) {
                                   const auto& v = *f(target);
                                   // An unset value must stay distinct from 0, hence the empty
                                   // text.
                                   return v ? float_text(*v) : std::string();
                               },
                               [&](std::optional<int>* (*f)(T&)) {
                                   const auto& v = *f(target);
                                   return v ? std::to_string(*v) : std::string();
                               },
                               [&](std::optional<std::uint64_t>* (*f)(T&)) {
                                   const auto& v = *f(target);
                                   return v ? std::to_string(*v) : std::string();
                               },
                               [&](auto f) { return std::to_string(*f(target)); }},
                      row.field);
}

// Tests the section and not the key, because the [bindings] row has a section but an empty key.
bool has_file_key(const SettingRow& row) {
    return !row.section.empty();
}

// Builds the left column of the help, for example "-h, --help" or "--seconds N".
std::string flag_usage(const SettingRow& row) {
    std::string s(row.flag);
    if (!row.short_flag.empty()) s = std::string(row.short_flag) + ", " + s;
    if (!row.value_name.empty()) s += " " + std::string(row.value_name);
    return s;
}

// What the help and the man page say about a row after its help text.
std::string row_details(const SettingRow& row, bool with_default = true) {
    // Joins the range, the unit and the default. For --seconds this gives "a number from 0 to
    // 10000000 s; default until closed". It stays empty when a row has none of them, and the
    // callers then leave out the brackets.
    std::string d;
    const std::string range = setting_range_text(row);
    // Text and address rows are left out, since their range text would tell the reader nothing
    // that the help line does not.
    if (row.type == S::Int || row.type == S::Float || row.type == S::Choice || row.type == S::Bool)
        d += range;
    if (!row.unit.empty() && row.unit != "%") d += (d.empty() ? "" : " ") + std::string(row.unit);
    if (row.unit == "%") d += " %";
    // Actions and bindings have no single default value to print, and a switch is simply off until
    // it is given. default_settings_ini passes false for with_default.
    if (with_default && row.type != S::Action && row.type != S::Switch && row.type != S::Bindings) {
        const std::string def = setting_default_text(row);
        if (!def.empty()) d += (d.empty() ? "default " : "; default ") + def;
    }
    return d;
}

// Escapes a text for the manual page: a backslash becomes \e, and '-' becomes \- so that it prints
// as a plain minus that can be copied into a shell. "--data-dir" turns into "\-\-data\-dir". Pass
// plain text only, as text that already holds font changes would have them printed literally.
std::string troff(std::string_view s) {
    std::string out;
    for (const char c : s) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out.push_back(c);
    }
    // A line starting with '.' or '\'' would be read as a request.
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
    // Only the very first character was guarded above. A text of several lines, such as
    // kExitStatus, must therefore not begin a later line with '.' or an apostrophe.
    return out;
}

std::string usage_lines() {
    return "Usage:\n"
           "  siren-stunts [options]              play (a window, or --headless)\n"
           "  siren-stunts prefs dump [--data-dir DIR]\n"
           "                                      print the saved state: KEY<TAB>TYPE<TAB>VALUE\n";
}

// Shared by the help, which prints it as it stands, and the manual page, which passes it through
// troff(); keep it plain text.
constexpr std::string_view kExitStatus =
    "Exit status: 0 done, 1 the run failed, 2 bad command line, 3 the data folder is in\n"
    "use by another copy, 4 changes could not be saved.\n";

// Pairs of a path and its description. The manual page adds the full stop after the description,
// so none is written here.
constexpr std::string_view kFiles[][2] = {
    {"$XDG_CONFIG_HOME/siren-stunts/settings.ini",
     "the settings (~/.config when XDG_CONFIG_HOME is unset); a commented one is written on a "
     "first run"},
    {"$XDG_DATA_HOME/siren-stunts/prefs.sqlite3",
     "the saved state (~/.local/share when XDG_DATA_HOME is unset)"},
    {"$XDG_STATE_HOME/siren-stunts/siren-stunts.log",
     "the log of the last run (~/.local/state when XDG_STATE_HOME is unset)"},
    {"xdg-user-dir PICTURES",
     "where F12 saves screenshots (the data folder when there is no pictures folder)"},
};

} // namespace

// Gives other files access to field_text. The half of the target that the row's accessor uses,
// game or run, must not be null.
std::string setting_value_text(const SettingRow& row, SettingsTarget target) {
    return field_text(row, target);
}

// The span views the static table, so it and references to its rows stay valid while the program
// runs.
std::span<const SettingRow> setting_rows() {
    return kRows;
}

// The key does not matter in a section whose row is of type Bindings: there it is an action's
// name, and the one row answers for all of them. Flag-only rows are skipped, since their empty
// section and key could otherwise match an empty query. The older [promo] feed_url is found here
// as well and leads to the same field as jsonRawURL. Returns null for an unknown name, and the
// comparison is case-sensitive.
const SettingRow* find_setting(std::string_view section, std::string_view key) {
    for (const SettingRow& row : kRows)
        if (has_file_key(row) && row.section == section &&
            (row.key == key || row.type == S::Bindings))
            return &row;
    return nullptr;
}

// Compares the whole argument, dashes included, with the long and the short form, so "--seed=5"
// matches nothing; name and value have to be separated first. Rows that exist only in the file are
// skipped. Returns null when no row matches.
const SettingRow* find_flag(std::string_view flag) {
    for (const SettingRow& row : kRows)
        if (!row.flag.empty() && (row.flag == flag || row.short_flag == flag)) return &row;
    return nullptr;
}

// Works by pointer distance, so the row must be the table's own element, as find_flag and
// find_setting return it. A copy of a row would give a meaningless number. apply_setting_flags
// turns the index back into the row.
std::size_t setting_index(const SettingRow& row) {
    return static_cast<std::size_t>(&row - kRows.data());
}

// The name used in texts for the user: "[ads] fill_rate" for a row with a file key, even if it has
// a flag as well, otherwise the flag, such as "--seed".
std::string setting_name(const SettingRow& row) {
    if (!has_file_key(row)) return std::string(row.flag);
    return "[" + std::string(row.section) + "] " + std::string(row.key);
}

// Words the accepted values so that they fit both after "must be" in a refusal and inside the
// brackets of the help. What it says has to agree with the checks in set_integer, set_number and
// apply_setting.
std::string setting_range_text(const SettingRow& row) {
    switch (row.type) {
    case S::Bool:
        return "true or false";
    case S::Int:
        // The same "no range" mark that set_integer tests. "From 0" suits --seed, the row that
        // uses it, because its field is unsigned.
        if (row.min == 0.0 && row.max == 0.0) return "a whole number from 0";
        // Up to three values are listed one by one. For 0 to 2 the loop adds "0", then ", 1", then
        // " or 2", giving "0, 1 or 2".
        if (row.max - row.min <= 2.0) {
            std::string s;
            for (double v = row.min; v <= row.max; v += 1.0)
                s += (s.empty() ? "" : v == row.max ? " or " : ", ") + number_text(v);
            return s;
        }
        return "a whole number from " + number_text(row.min) + " to " + number_text(row.max);
    case S::Float:
        return "a number from " + number_text(row.min) + " to " + number_text(row.max);
    case S::Address:
        return "an http:// or https:// address (empty: the bundled feed)";
    case S::Choice: {
        const std::size_t bar = row.choices.find('|');
        return "'" + std::string(row.choices.substr(0, bar)) + "' or '" +
               std::string(row.choices.substr(bar + 1)) + "'";
    }
    case S::Text:
    case S::Bindings:
        return "text";
    case S::Switch:
    case S::Action:
        break;
    }
    // Switches and actions take no value, so there is nothing to describe.
    return {};
}

// A row's own wording wins, as with "until closed" for a field that has no number to show. For an
// address an empty default is itself the answer, so it is returned without looking further.
std::string setting_default_text(const SettingRow& row) {
    if (!row.default_text.empty() || row.type == S::Address) return std::string(row.default_text);
    // Both structs are built fresh so that either kind of accessor has something to point at.
    // Their member initialisers are thus the source of the default: changing one changes the help,
    // the manual page and the generated file with it.
    GameSettings game;
    RunOptions run;
    return field_text(row, SettingsTarget{&game, &run});
}

// Converts a text and stores it in the row's field. On Refused the field is untouched and the
// message says what was expected; on Clamped the nearest bound is stored and the message says so;
// on Set the message is left as it was. Clamping concerns numbers only. The row's type and its
// accessor must agree: a switch, bool, choice or text row whose accessor returns another pointer
// type makes std::get throw.
SettingOutcome apply_setting(const SettingRow& row, std::string_view value, SettingsTarget target,
                             bool clamp, std::string& message) {
    auto refuse = [&] {
        message = "must be " + setting_range_text(row) + ", got '" + std::string(value) + "'";
        return SettingOutcome::Refused;
    };
    switch (row.type) {
    // The presence of a switch turns it on; the value is ignored.
    case S::Switch:
        *std::get<bool* (*)(T&)>(row.field)(target) = true;
        return SettingOutcome::Set;
    // There is no field to write. The caller has to look at the row's action and carry it out.
    case S::Action:
        return SettingOutcome::Set;
    case S::Bool: {
        bool b = false;
        // Parsed into a local first, so a word that is not recognised leaves the setting alone.
        if (!parse_bool(value, b)) return refuse();
        *std::get<bool* (*)(T&)>(row.field)(target) = b;
        return SettingOutcome::Set;
    }
    case S::Choice: {
        // A choice is stored in a bool, so it has exactly two words: the one after the bar means
        // true. "always" therefore sets always_show_touch and "auto" clears it, while any other
        // spelling is refused.
        const std::size_t bar = row.choices.find('|');
        if (value != row.choices.substr(0, bar) && value != row.choices.substr(bar + 1))
            return refuse();
        *std::get<bool* (*)(T&)>(row.field)(target) = value == row.choices.substr(bar + 1);
        return SettingOutcome::Set;
    }
    case S::Address:
        // The older [promo] name's old default named the bundled feed.
        if (row.old_name && value == "file:assets/promo/feed.json") value = {};
        // Only the network: the bundled feed is chosen by leaving the address empty.
        if (!is_address(value)) return refuse();
        // An address that passed the check is stored like any other text.
        [[fallthrough]];
    case S::Text:
    // Only the value arrives here, not the key. For a bindings row the text is stored whole, in
    // place of what the field held.
    case S::Bindings:
        *std::get<std::string* (*)(T&)>(row.field)(target) = std::string(value);
        return SettingOutcome::Set;
    case S::Float:
        return std::visit(Overload{[&](float* (*f)(T&)) {
                                       return set_number(row, value, *f(target), clamp, message);
                                   },
                                   [&](std::optional<float>* (*f)(T&)) {
                                       // Parses into a local so that a refused number does not
                                       // leave the optional set; unset and 0 mean different things
                                       // to its reader.
                                       float v = 0.0f;
                                       const SettingOutcome o =
                                           set_number(row, value, v, clamp, message);
                                       // A clamped value counts as given, so it is stored as well.
                                       if (o != SettingOutcome::Refused) *f(target) = v;
                                       return o;
                                   },
                                   [&](auto) { return refuse(); }},
                          row.field);
    case S::Int:
        // The pointer types that are not whole numbers are listed one by one, because the generic
        // lambda at the end would otherwise be compiled for them too, and set_integer makes no
        // sense for a string or a bool.
        return std::visit(
            Overload{[&](std::monostate) { return refuse(); },
                     [&](bool* (*)(T&)) { return refuse(); },
                     [&](float* (*)(T&)) { return refuse(); },
                     [&](std::string* (*)(T&)) { return refuse(); },
                     [&](std::optional<float>* (*)(T&)) { return refuse(); },
                     [&](std::optional<int>* (*f)(T&)) {
                         // The local has the type inside the optional, which is how set_integer
                         // learns the field's width and sign.
                         int v = 0;
                         const SettingOutcome o = set_integer(row, value, v, clamp, message);
                         if (o != SettingOutcome::Refused) *f(target) = v;
                         return o;
                     },
                     [&](std::optional<std::uint64_t>* (*f)(T&)) {
                         // Being unsigned and 64 bits wide, it lets --seed take anything up to
                         // 18446744073709551615.
                         std::uint64_t v = 0;
                         const SettingOutcome o = set_integer(row, value, v, clamp, message);
                         if (o != SettingOutcome::Refused) *f(target) = v;
                         return o;
                     },
                     [&](auto f) { return set_integer(row, value, *f(target), clamp, message); }},
            row.field);
    }
    return refuse();
}

// Cleans the raw text of a value in settings.ini: strips blanks, quotes and a trailing comment. An
// empty value comes back as an empty string, which is a valid result; nullopt means a malformed
// line, and only then is `problem` filled in.
std::optional<std::string> settings_value(std::string_view raw, std::string& problem) {
    std::string_view v = raw;
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    // Quotes keep blanks, '#' and ';' as part of the value. There is no escape character, so the
    // next quote always ends the value.
    if (!v.empty() && v.front() == '"') {
        // The search starts at 1 to step over the opening quote.
        const std::size_t close = v.find('"', 1);
        if (close == std::string_view::npos) {
            problem = "a quoted value must end with '\"'";
            return std::nullopt;
        }
        // After the closing quote a comment may follow directly, without a blank. Any other text
        // is refused, because dropping it would hide a typing mistake.
        const std::string rest = trim(v.substr(close + 1));
        if (!rest.empty() && rest.front() != '#' && rest.front() != ';') {
            problem = "nothing but a comment may follow a quoted value";
            return std::nullopt;
        }
        // For "ab" in quotes the closing one is at index 3, so two characters from index 1 are
        // taken. Blanks inside the quotes are kept, as trim is not applied here.
        return std::string(v.substr(1, close - 1));
    }
    // A comment starts at a '#' or ';' that opens the value or follows a blank, so that an
    // address's "#part" stays whole.
    for (std::size_t i = 0; i < v.size(); ++i)
        if ((v[i] == '#' || v[i] == ';') && (i == 0 || v[i - 1] == ' ' || v[i - 1] == '\t')) {
            // In "5 # fast" the '#' at index 2 follows a blank, so "5 " is left and the trim below
            // makes it "5". In "a#b" nothing is cut.
            v = v.substr(0, i);
            break;
        }
    return trim(v);
}

// Writes the flags kept as pairs of row index and text over the settings, in the order they were
// stored, so a later one wins for the same field. The run half of the target is null, so the
// indices must belong to rows whose field lies in GameSettings. Clamping is off and the outcome is
// dropped: a refused value leaves the field as it was, and telling the user is up to the code that
// reads the flags.
void apply_setting_flags(const RunOptions& run, GameSettings& settings) {
    for (const auto& [index, value] : run.setting_flags) {
        std::string message;
        (void)apply_setting(kRows[index], value, SettingsTarget{&settings, nullptr}, false,
                            message);
    }
}

namespace {

// `name` padded to `column`, then `text` wrapped at 100 columns under itself.
std::string help_entry(std::string name, std::string_view text, std::size_t column) {
    constexpr std::size_t kWidth = 100;
    // At least one blank always separates the name from the text. "
    // interstitial_after_first_finish" is 35 characters long, so with column 34 it grows to 36 and
    // its text starts two further right than in the other entries.
    name.resize(std::max(name.size() + 1, column), ' ');
    const std::size_t indent = name.size();
    std::string out = name;
    std::size_t at = indent;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // The extra 1 is the blank that would join the word to the line. The first word of an
        // entry is never moved down, which also keeps an over-long word from producing an empty
        // line.
        if (at > indent && at + 1 + word.size() > kWidth) {
            out += "\n" + std::string(column, ' ');
            at = column;
        } else if (at > indent) {
            out += ' ';
            ++at;
        }
        out += word;
        at += word.size();
        // When no blank is left, the text is emptied, which ends the loop.
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    }
    return out + "\n";
}

} // namespace

// Goes through the table twice, once for the flags and once for the file keys. A row that has
// both, such as fill_rate, is shown in each list.
std::string settings_help_text() {
    std::string s = usage_lines();
    s += "Options:\n";
    for (const SettingRow& row : kRows) {
        if (row.flag.empty()) continue;
        std::string text(row.help);
        const std::string details = row_details(row);
        if (!details.empty()) text += " (" + details + ")";
        // Points from the flag to the setting of the same field, so the reader knows it can also
        // be kept in the file.
        if (has_file_key(row)) text += "; settings.ini " + setting_name(row);
        // The 26 here and the 34 further down are the columns where the texts begin; the names are
        // indented by two and four blanks.
        s += help_entry("  " + flag_usage(row), text, 26);
    }
    s += "\nSettings (settings.ini; a value may be \"quoted\", '#' or ';' starts a comment):\n";
    // Starts empty, which no file row's section is, so the first file row prints its heading.
    std::string_view section;
    for (const SettingRow& row : kRows) {
        if (!has_file_key(row)) continue;
        if (row.section != section) {
            section = row.section;
            s += "  [" + std::string(section) + "]\n";
        }
        std::string text(row.help);
        const std::string details = row_details(row);
        if (!details.empty()) text += " (" + details + ")";
        // The bindings row has no key, so the placeholder its help text uses is printed instead.
        s += help_entry("    " + (row.key.empty() ? std::string("ACTION") : std::string(row.key)),
                        text, 34);
    }
    s += "\nFiles:\n";
    for (const auto& f : kFiles)
        s += "  " + std::string(f[0]) + "\n      " + std::string(f[1]) + "\n";
    s += "  --data-dir DIR keeps all of them in DIR.\n\n";
    s += kExitStatus;
    return s;
}

// Writes the page as troff source from the same rows as the help. Each text from the table or the
// build passes through troff(), while the literals here are already troff and must not.
std::string settings_man_page(const BuildInfo& build) {
    std::string m;
    m += ".\\\" The manual page of siren-stunts, written from the game's settings table.\n";
    // The empty third argument is the place of the page's date.
    m += ".TH SIREN-STUNTS 6 \"\" \"siren-stunts " + troff(build.version) + "\" \"Games\"\n";
    m += ".SH NAME\nsiren-stunts \\- a 3D police-car stunt driving game\n";
    m += ".SH SYNOPSIS\n.B siren-stunts\n[\\fIoptions\\fR]\n.br\n.B siren-stunts prefs dump\n"
         "[\\fB\\-\\-data\\-dir\\fR \\fIDIR\\fR]\n";
    m += ".SH DESCRIPTION\nDrive a police car through ramp and bump stunt levels grouped into "
         "career worlds, roam open maps with a drift score run, drive traffic highways, and "
         "spend the winnings in the garage.\n.PP\n.B prefs dump\nprints the saved state, one "
         "KEY<TAB>TYPE<TAB>VALUE line per key, and never creates, moves or writes a file.\n";
    m += ".SH OPTIONS\n";
    for (const SettingRow& row : kRows) {
        if (row.flag.empty()) continue;
        // The two names are escaped separately and then joined, giving "\-h, \-\-help" for the
        // help option.
        const std::string names =
            troff(row.short_flag.empty() ? "" : std::string(row.short_flag) + ", ") +
            troff(row.flag);
        // .B sets a flag without a value in bold. .BI alternates bold and italic, so the flag is
        // bold and its value italic; the quotes keep the blank after the flag, which would
        // otherwise be lost between the arguments.
        if (row.value_name.empty())
            m += ".TP\n.B " + names;
        else
            m += ".TP\n.BI \"" + names + " \" " + troff(row.value_name);
        // The help text starts a line of its own, which is why troff() has to guard its first
        // character.
        m += "\n" + troff(row.help);
        const std::string details = row_details(row);
        // A choice's details begin with an apostrophe and so get the \& in front. It has no width,
        // so it does not show after the bracket.
        if (!details.empty()) m += " (" + troff(details) + ")";
        if (has_file_key(row)) m += "; in settings.ini \\fB" + troff(setting_name(row)) + "\\fR";
        m += ".\n";
    }
    m += ".SH SETTINGS\nThe settings file holds \\fIkey\\fR = \\fIvalue\\fR lines in "
         "[\\fIsection\\fR]s. A value may be written in double quotes; a '#' or ';' at the "
         "start of a line, or after a blank, starts a comment. A value out of its range is "
         "brought to the nearest end of it, and every problem is logged with its line "
         "number. Flags override the file.\n";
    // Tracks the heading as in settings_help_text, with the same need for sections to be
    // contiguous.
    std::string_view section;
    for (const SettingRow& row : kRows) {
        if (!has_file_key(row)) continue;
        if (row.section != section) {
            section = row.section;
            m += ".SS [" + troff(section) + "]\n";
        }
        m += ".TP\n.B " + troff(row.key.empty() ? "ACTION" : row.key) + "\n" + troff(row.help);
        const std::string details = row_details(row);
        if (!details.empty()) m += " (" + troff(details) + ")";
        m += ".\n";
    }
    m += ".SH FILES\n";
    for (const auto& f : kFiles)
        m += ".TP\n.I " + troff(f[0]) + "\n" + troff(f[1]) + ".\n";
    m += ".PP\n\\fB\\-\\-data\\-dir\\fR \\fIDIR\\fR keeps all of them in \\fIDIR\\fR.\n";
    m += ".SH ENVIRONMENT\n.TP\n.B SIREN_ASSETS\nthe folder of the game's levels and assets.\n"
         ".TP\n.B XDG_CONFIG_HOME\\fR, \\fBXDG_DATA_HOME\\fR, \\fBXDG_STATE_HOME\n"
         "where the settings, the saved state and the log live (an unset or relative value "
         "is ignored).\n";
    // The line breaks in the text go into the source, where troff fills them into one paragraph.
    m += ".SH EXIT STATUS\n" + troff(kExitStatus);
    m += ".SH VERSION\n" + troff(build.version) + " (commit " + troff(build.commit) + ")\n";
    return m;
}

// Builds a settings file in the form that settings_value and apply_setting read: a comment with
// the help and the range, then the key with its default. Starting from it unchanged should give
// the same settings as having no file, so a default that cannot be written as a value is put in a
// comment instead.
std::string default_settings_ini() {
    std::string s =
        "# Siren Stunts settings. Every line below holds the default; change what you like.\n"
        "# A value may be \"quoted\"; '#' or ';' at the start of a line or after a blank starts\n"
        "# a comment. siren-stunts --help and the manual page siren-stunts(6) list every "
        "setting.\n";
    std::string_view section;
    for (const SettingRow& row : kRows) {
        // Old names are still read and listed in the help, but a line for [promo] feed_url would
        // set the same field as jsonRawURL a second time.
        if (!has_file_key(row) || row.old_name) continue;
        if (row.section != section) {
            section = row.section;
            s += "\n[" + std::string(section) + "]\n";
        }
        s += "# " + std::string(row.help);
        // The line under the comment holds the default.
        const std::string details = row_details(row, false);
        if (!details.empty()) s += " (" + details + ")";
        s += "\n";
        // The section has no fixed key, so each driving action gets its own line with its default
        // inputs, separated by commas.
        if (row.type == S::Bindings) {
            const InputBindings defaults = InputBindings::defaults();
            for (std::size_t a = 0; a < kDrivingActionCount; ++a) {
                const auto action = static_cast<DrivingAction>(a);
                // The leading '#' keeps these lines as comments, so the file does not pin the
                // bindings until the player removes it.
                std::string line = "# " + std::string(driving_action_name(action)) + " =";
                const InputBindings::List& list = defaults.of(action);
                for (std::size_t i = 0; i < list.count; ++i)
                    line += (i == 0 ? " " : ", ") + input_source_name(list.sources[i]);
                s += line + "\n";
            }
            // The bindings row is complete here; its empty key must not reach the code below.
            continue;
        }
        // Every row with a file key points into GameSettings, so the run half can stay null. An
        // accessor that used t.run in such a row would fail here.
        GameSettings game;
        // A value with a '#' or ';' is written in quotes below, so that settings_value reads it
        // back whole. One that is empty, with no wording of its own in the row, is written as "key
        // =" and reads back as empty.
        const std::string value = field_text(row, SettingsTarget{&game, nullptr});
        // A row whose default is "unset" (the steering's own rates) is shown, not set.
        if (value.empty() && !row.default_text.empty())
            s += "# " + std::string(row.key) + " = " + std::string(row.default_text) + "\n";
        else if (value.find_first_of("#;\"") != std::string::npos)
            s += std::string(row.key) + " = \"" + value + "\"\n";
        else
            s += std::string(row.key) + (value.empty() ? " =" : " = " + value) + "\n";
    }
    return s;
}

} // namespace siren

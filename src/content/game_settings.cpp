/*
 * Reads the settings file into a GameSettings that already holds the defaults, so a setting that
 * is absent or refused keeps its earlier value. load_game_settings reads the file within a size
 * limit and hands the text to parse_game_settings, which goes line by line and remembers the
 * current section. The small parsers above it check a whole value and its range before they write
 * anything. Faults are collected as text for the caller and do not stop the reading.
 */
#include "content/game_settings.h"

#include "platform/core/file_read.h"

#include <charconv>
#include <cmath>
#include <type_traits>

namespace siren {

namespace {

// Returns a view into the same text, without copying. The carriage return is dropped only at the
// end, where files with Windows line endings leave one.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Writes `out` only on success. The end check refuses trailing text such as "1.5s", and isfinite
// is needed because from_chars accepts "nan", which would pass both range comparisons.
bool parse_float(std::string_view text, float lo, float hi, float& out) {
    float v = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

// The cast to unsigned keeps the bytes of UTF-8 letters, 0x80 and up, from looking negative and
// failing the first test. A tab inside a line is 0x09 and is refused; trim removes tabs only at
// the ends.
bool printable(std::string_view s) {
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// With a range of 0 to 100, "100" passes, while "101", "5.0" and an empty value fail and leave
// `out` alone. Digits too many for a long long fail through `ec`.
bool parse_int(std::string_view text, long long lo, long long hi, long long& out) {
    long long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

} // namespace

// Can be called on settings that already hold values: keys in the text overwrite, the rest stays.
// When a key appears twice, the last accepted value wins.
void parse_game_settings(std::string_view text, GameSettings& s,
                         std::vector<std::string>& problems) {
    std::string section;
    int line_no = 0;
    // Editors on some systems start a UTF-8 file with a byte-order mark: it is not part of the
    // first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t dropped = 0;
    // The vector may already hold entries from the caller, so the limit counts only those added
    // since this point.
    const std::size_t first = problems.size();
    auto problem = [&](const std::string& what) {
        if (problems.size() - first < GameSettings::kMaxProblems)
            problems.push_back("line " + std::to_string(line_no) + ": " + what);
        else
            ++dropped;
    };
    while (!text.empty()) {
        ++line_no;
        // The last line may lack a newline: substr then takes all that is left, and the text
        // becomes empty, which ends the loop.
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        // Measured before trimming, so trailing spaces count too. The text has already moved on,
        // so `continue` goes to the next line.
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
        // A lone "[" fails the test for the closing bracket, so the length is at least 2 when 2 is
        // subtracted; "[]" gives an empty section name.
        if (line.front() == '[') {
            if (line.back() != ']') {
                problem("a section header must end with ']'");
                continue;
            }
            section = std::string(trim(line.substr(1, line.size() - 2)));
            // An unknown name still becomes the current section. Its keys are then reported as
            // unknown instead of landing in the section before it.
            if (section != "ads" && section != "promo" && section != "gifts" &&
                section != "bindings" && section != "crosspromotion" && section != "controls")
                problem("unknown section [" + section + "]");
            continue;
        }
        // Bindings are gathered as raw lines, each ended with a newline, and parsed later by
        // InputBindings. This stands before the search for '=', so that rule does not apply to
        // them.
        if (section == "bindings") {
            s.bindings.append(line);
            s.bindings.push_back('\n');
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            problem("expected 'key = value'");
            continue;
        }
        const std::string key(trim(line.substr(0, eq)));
        const std::string_view value = trim(line.substr(eq + 1));
        auto set_text = [&](std::string& field) { field = std::string(value); };
        auto set_float = [&](float& field, float lo, float hi) {
            if (!parse_float(value, lo, hi, field))
                problem(key + " must be a number from " + std::to_string(lo) + " to " +
                        std::to_string(hi));
        };
        // The range is checked as a long long before the cast to the field's own type, so the
        // limits at each call must fit that type.
        auto set_int = [&](auto& field, long long lo, long long hi) {
            long long v = 0;
            if (parse_int(value, lo, hi, v))
                field = static_cast<std::remove_reference_t<decltype(field)>>(v);
            else
                problem(key + " must be a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi));
        };
        // Serves both the old and the new name of the feed setting. An empty value is accepted and
        // clears the address.
        auto set_feed = [&] {
            // Only the network: file: stays for the bundled feed, chosen by leaving this empty.
            if (value.empty() || value.starts_with("https://") || value.starts_with("http://"))
                set_text(s.cross_promotion.jsonRawURL);
            else
                problem(key + " must be an http:// or https:// address (empty: the bundled feed)");
        };
        // Each section's chain clears this when no key matches, so one report after the chains
        // covers them all. A known key with a bad value stays known and gets only its own message.
        bool known = true;
        NetSettings& net = s.cross_promotion.net;
        if (section == "ads") {
            if (key == "app_id")
                set_text(s.ads.app_id);
            else if (key == "interstitial_high")
                set_text(s.ads.interstitial_high);
            else if (key == "interstitial_medium")
                set_text(s.ads.interstitial_medium);
            else if (key == "interstitial_low")
                set_text(s.ads.interstitial_low);
            else if (key == "banner")
                set_text(s.ads.banner);
            else if (key == "fill_rate")
                set_float(s.ads.fill_rate, 0.0f, 1.0f);
            else if (key == "latency_seconds")
                set_float(s.ads.latency_seconds, 0.0f, 60.0f);
            else if (key == "interstitial_first_seconds")
                set_float(s.ads.interstitial_first_seconds, 0.0f, 3600.0f);
            else if (key == "interstitial_gap_seconds")
                set_float(s.ads.interstitial_gap_seconds, 0.0f, 3600.0f);
            else if (key == "interstitial_after_first_finish") {
                // The match is exact: "True" or "yes" is reported and leaves the flag as it was.
                if (value == "true" || value == "1")
                    s.ads.interstitial_after_first_finish = true;
                else if (value == "false" || value == "0")
                    s.ads.interstitial_after_first_finish = false;
                else
                    problem(key + " must be true or false");
            } else
                known = false;
        } else if (section == "promo") {
            // The older name of [crosspromotion] jsonRawURL, whose old default named the bundled
            // feed.
            if (key == "feed_url" && value == "file:assets/promo/feed.json")
                s.cross_promotion.jsonRawURL.clear();
            else if (key == "feed_url")
                set_feed();
            else
                known = false;
        } else if (section == "crosspromotion") {
            if (key == "jsonRawURL")
                set_feed();
            else if (key == "percentage")
                set_int(s.cross_promotion.percentage, 0, 100);
            else if (key == "gameID")
                set_int(s.cross_promotion.gameID, -2147483647LL - 1, 2147483647LL);
            else if (key == "feed_max_bytes")
                set_int(net.max_text_bytes, 1024, 16LL * 1024 * 1024);
            else if (key == "picture_max_bytes")
                set_int(net.max_image_bytes, 1024, 64LL * 1024 * 1024);
            else if (key == "picture_max_side")
                set_int(net.max_image_side, 1, 4096);
            else if (key == "connect_timeout_seconds")
                set_float(net.connect_timeout_seconds, 0.1f, 60.0f);
            else if (key == "total_timeout_seconds")
                set_float(net.total_timeout_seconds, 0.1f, 600.0f);
            else if (key == "low_speed_bytes_per_second")
                set_int(net.low_speed_bytes_per_second, 1, 1024 * 1024);
            else if (key == "low_speed_seconds")
                set_float(net.low_speed_seconds, 1.0f, 600.0f);
            else if (key == "max_redirects")
                set_int(net.max_redirects, 0, 10);
            else if (key == "max_parallel_requests")
                set_int(net.max_parallel_requests, 1, 16);
            else
                known = false;
        } else if (section == "controls") {
            // Parses into a plain float first, because parse_float cannot write to an optional. A
            // refused value therefore leaves the optional as it was, empty if no line has set it.
            auto set_rate = [&](std::optional<float>& field) {
                float v = 0.0f;
                if (parse_float(value, 0.5f, 50.0f, v))
                    field = v;
                else
                    problem(key + " must be a number from 0.5 to 50");
            };
            // "auto" stores false, so a later line can undo an earlier "always". Any other value
            // falls to the next branch, which reports the allowed words.
            if (key == "touch_buttons" && (value == "always" || value == "auto"))
                s.controls.always_show_touch = value == "always";
            else if (key == "touch_buttons")
                problem("touch_buttons must be 'auto' or 'always'");
            else if (key == "steer_ramp_up")
                set_rate(s.controls.steer_ramp_up);
            else if (key == "steer_ramp_back")
                set_rate(s.controls.steer_ramp_back);
            else
                known = false;
        } else if (section == "gifts") {
            if (key == "website")
                set_text(s.gift_website);
            else if (key == "social")
                set_text(s.gift_social);
            else if (key == "video")
                set_text(s.gift_video);
            else if (key == "rating")
                set_text(s.gift_rating);
            else
                known = false;
        } else {
            // Reached for keys before the first header and for keys in unknown sections.
            known = false;
        }
        if (!known)
            problem("unknown setting '" + key + "'" +
                    (section.empty() ? "" : " in [" + section + "]"));
    }
    // Comes on top of the limit: a file with 3 problems beyond kMaxProblems adds kMaxProblems
    // lines and then "3 more problems not shown".
    if (dropped > 0) problems.push_back(std::to_string(dropped) + " more problems not shown");
}

// Always returns usable settings. A bad line costs only that line, while a file that cannot be
// read as a whole leaves every default in place and adds one problem.
GameSettings load_game_settings(const std::string& path, std::vector<std::string>& problems) {
    GameSettings s;
    // The size limit is passed to the reader, so an oversized file comes back as TooLarge and its
    // text is never parsed.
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

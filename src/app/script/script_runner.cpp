/*
 * Runs a script against the engine one line at a time and stops at the first step that fails.
 * run_script trims and splits a line, and Runner::run_line picks the step by its first word,
 * checks the arguments, then acts through a hook, the engine or the pref store. A failing step
 * returns false with its reason in `why`, which run_script quotes into the result. The steps wait,
 * frames and run draw on one frame budget shared by the whole script.
 */
#include "app/script/script_runner.h"

#include "app/script/object_path.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ostream>
#include <sstream>
#include <thread>

namespace siren {

namespace {

// Splits on blanks until one place is left, then puts the rest of the line in it unsplit. With
// max_words 3, "expect-text Menu/Title Hello  world" gives three words, the last being "Hello
// world" with both blanks. Blanks at the end of the line stay in such a last word but vanish when
// the words run out earlier.
std::vector<std::string> split_words(const std::string& line, std::size_t max_words) {
    std::vector<std::string> words;
    std::size_t i = 0;
    // The + 1 keeps the last place free for the rest of the line.
    while (i < line.size() && words.size() + 1 < max_words) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size()) break;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t')
            ++j;
        words.push_back(line.substr(i, j - i));
        i = j;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (i < line.size()) words.push_back(line.substr(i)); // the rest of the line, as it stands
    return words;
}

// The whole word must be a number, so "1.5x" is refused, as is an empty word. from_chars also
// accepts "inf" and "nan"; isfinite turns them away, which lets callers check ranges with plain
// comparisons. `out` is meaningful only when this returns true.
bool to_float(const std::string& s, float& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

// Parses into 64 bits, wider than what the steps need, so each caller checks its own range before
// narrowing.
bool to_int(const std::string& s, long long& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// A piece of the script (or of what the game shows) inside an error message: control bytes
// escaped, at most kMaxQuoteBytes bytes, so that a huge or binary line cannot flood the output
// or drive the terminal.
constexpr std::size_t kMaxQuoteBytes = 200;

std::string quote_for_message(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t used = 0;
    for (; used < text.size(); ++used) {
        const auto b = static_cast<unsigned char>(text[used]);
        char piece[5] = {static_cast<char>(b), 0, 0, 0, 0};
        std::size_t length = 1;
        // The backslash is escaped too, so that a typed "\n" and a real line feed look different
        // in the message. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable.
        if (b < 0x20 || b == 0x7f || b == '\\') {
            piece[0] = '\\';
            if (b == '\\')
                piece[1] = '\\', length = 2;
            else if (b == '\t')
                piece[1] = 't', length = 2;
            else if (b == '\n')
                piece[1] = 'n', length = 2;
            else if (b == '\r')
                piece[1] = 'r', length = 2;
            else
                piece[1] = 'x', piece[2] = kHex[b >> 4], piece[3] = kHex[b & 0xf], length = 4;
        }
        // Checked per piece, so an escape is never cut in half: with 198 bytes written, a
        // four-byte \x1B does not fit and the text ends at 198.
        if (out.size() + length > kMaxQuoteBytes) break;
        out.append(piece, length);
    }
    // `used` counts input bytes, not output bytes, so this tells whether anything was left out.
    // The note comes on top of the 200 bytes and gives the length of the original text.
    if (used < text.size()) out += "... (" + std::to_string(text.size()) + " bytes in all)";
    return out;
}

// Lives for one run_script call and refers to the caller's objects, which must outlast it. The
// settings are copied.
struct Runner {
    Engine& engine;
    PrefStore& store;
    const ScriptHooks& hooks;
    std::ostream& out;
    ScriptSettings settings;
    // Counts over the whole script, not per step, so many short waits reach the limit just as one
    // long wait does.
    int frames_run = 0;

    // Runs one frame of the fixed frame_delta, through the step hook if there is one, else on the
    // engine directly. The budget is checked first: with max_frames 100, the 101st call fails
    // without running anything.
    bool frame(std::string& why) {
        if (frames_run >= settings.max_frames) {
            why = "the script ran past its limit of " + std::to_string(settings.max_frames) +
                  " frames";
            return false;
        }
        ++frames_run;
        if (hooks.step)
            hooks.step(settings.frame_delta);
        else
            engine.step(settings.frame_delta);
        return true;
    }

    GameObject* object(const std::string& path, std::string& why) {
        GameObject* o = find_by_path(engine, path);
        if (!o) why = "no scene object at '" + path + "'";
        return o;
    }

    // Needs at least one word in `w`; run_script makes sure of it by skipping blank lines. Most
    // steps check the word count, then the values, then whether the hook exists, so a mistake in
    // the script is reported before a missing hook.
    bool run_line(const std::vector<std::string>& w, std::string& why) {
        const std::string& cmd = w[0];
        // The count includes the step's own name, so "wait 5" needs 2.
        auto need = [&](std::size_t n, const char* usage) {
            if (w.size() == n) return true;
            why = std::string("usage: ") + usage;
            return false;
        };
        if (cmd == "wait") {
            float s;
            if (!need(2, "wait SECONDS")) return false;
            if (!to_float(w[1], s) || s < 0.0f) return (why = "wait needs seconds from 0"), false;
            // Measured on the engine's unscaled clock, not the wall clock, so it passes as fast as
            // frames can be run. The 1e-9 absorbs rounding: a sum of frame times a hair short of
            // the target counts as reached. "wait 0" runs no frame.
            const double end = engine.time().unscaled_time + static_cast<double>(s) - 1e-9;
            while (engine.time().unscaled_time < end)
                if (!frame(why)) return false;
            return true;
        }
        // Unlike wait, this follows the wall clock, so the number of frames depends on how fast
        // the machine is. It counts frames itself because frame() would step by the fixed delta.
        if (cmd == "run") {
            float s;
            if (!need(2, "run SECONDS")) return false;
            if (!to_float(w[1], s) || s < 0.0f) return (why = "run needs seconds from 0"), false;
            using clock = std::chrono::steady_clock;
            const auto begin = clock::now();
            auto last = begin;
            const auto length = std::chrono::duration<double>(static_cast<double>(s));
            while (clock::now() - begin < length) {
                if (frames_run >= settings.max_frames) {
                    why = "the script ran past its limit of " +
                          std::to_string(settings.max_frames) + " frames";
                    return false;
                }
                ++frames_run;
                // This hook does its own pacing, so the sleep and the measured delta below must
                // not be added to it.
                if (hooks.real_time_step) {
                    hooks.real_time_step();
                    continue;
                }
                // No pacing from outside: a frame every frame_delta of real time.
                std::this_thread::sleep_until(
                    last + std::chrono::duration_cast<clock::duration>(
                               std::chrono::duration<float>(settings.frame_delta)));
                // The delta is what really passed. After a frame of 40 ms with a frame_delta of
                // about 16.7 ms, the sleep returns at once and the next step gets about 40 ms.
                // Since `last` moves to now, lost time is not made up by a burst of short frames.
                const auto now = clock::now();
                const float dt = std::chrono::duration<float>(now - last).count();
                last = now;
                if (hooks.step)
                    hooks.step(dt);
                else
                    engine.step(dt);
            }
            return true;
        }
        if (cmd == "mark") {
            if (!need(2, "mark NAME")) return false;
            // A missing hook is no failure here, unlike in the other steps, so the same script
            // runs with or without a frame log.
            if (hooks.mark) hooks.mark(w[1]);
            return true;
        }
        if (cmd == "frames") {
            long long n;
            if (!need(2, "frames N")) return false;
            // There is no upper bound to check: a count beyond the frame budget fails inside
            // frame().
            if (!to_int(w[1], n) || n < 0) return (why = "frames needs a count from 0"), false;
            for (long long i = 0; i < n; ++i)
                if (!frame(why)) return false;
            return true;
        }
        if (cmd == "click") {
            if (!need(2, "click PATH")) return false;
            GameObject* o = object(w[1], why);
            if (!o) return false;
            // The object is looked up first, so a wrong path is reported even where clicks are not
            // available.
            if (!hooks.click) return (why = "clicks are not available here"), false;
            return hooks.click(*o, why);
        }
        if (cmd == "key") {
            if (!need(3, "key NAME tap|down|up")) return false;
            KeyAction a;
            if (w[2] == "tap")
                a = KeyAction::Tap;
            else if (w[2] == "down")
                a = KeyAction::Down;
            else if (w[2] == "up")
                a = KeyAction::Up;
            else
                return (why = "key action must be tap, down or up"), false;
            if (!hooks.key) return (why = "keys are not available here"), false;
            return hooks.key(w[1], a, why);
        }
        if (cmd == "touch") {
            long long finger;
            float x, y;
            if (!need(5, "touch FINGER PHASE X Y")) return false;
            // The range is tested before the narrowing to int below. The phase is passed on as
            // text, and the hook decides whether it is valid.
            if (!to_int(w[1], finger) || finger < 0 || finger > 31 || !to_float(w[3], x) ||
                !to_float(w[4], y))
                return (why = "touch needs a finger 0..31 and a position in pixels"), false;
            if (!hooks.touch) return (why = "touches are not available here"), false;
            return hooks.touch(static_cast<int>(finger), w[2], x, y, why);
        }
        if (cmd == "drive") {
            float t, s, b;
            if (!need(4, "drive THROTTLE STEER BRAKE")) return false;
            // Values outside the ranges are refused, not clamped. NaN would slip through these
            // comparisons, but to_float has already turned it away.
            if (!to_float(w[1], t) || !to_float(w[2], s) || !to_float(w[3], b) || t < 0 || t > 1 ||
                s < -1 || s > 1 || b < 0 || b > 1)
                return (why = "drive needs throttle 0..1, steer -1..1, brake 0..1"), false;
            if (!hooks.drive) return (why = "driving is not available here"), false;
            hooks.drive(t, s, b);
            return true;
        }
        if (cmd == "expect-pref") {
            if (!need(3, "expect-pref KEY VALUE")) return false;
            // The type stored under the key decides how the expected text is read, so the script
            // does not have to name it.
            const auto type = store.type_of(w[1]);
            if (!type)
                return (why = "expected " + w[1] + " = " + w[2] + ", but the key is missing"),
                       false;
            std::string actual;
            bool same = false;
            switch (*type) {
            case PrefType::Int: {
                actual = std::to_string(store.get_int(w[1]));
                long long v;
                // Compared as numbers, so "007" matches a stored 7. Text that is no integer is
                // simply a mismatch, and the message shows what was found.
                same = to_int(w[2], v) && v == store.get_int(w[1]);
                break;
            }
            case PrefType::Float: {
                const float f = store.get_float(w[1]);
                char buf[32];
                // Without a precision, to_chars writes the shortest text that reads back as the
                // same float, so the value shown in a failure can be pasted into the script as it
                // is.
                const auto r = std::to_chars(buf, buf + sizeof buf, f);
                actual.assign(buf, r.ptr);
                float v;
                // Exact equality works because the text is parsed as a float as well: "0.1"
                // becomes the same nearest float as a stored 0.1f.
                same = to_float(w[2], v) && v == f;
                break;
            }
            case PrefType::String:
                actual = store.get_string(w[1]);
                same = actual == w[2];
                break;
            }
            if (!same) why = "expected " + w[1] + " = " + w[2] + ", found " + actual;
            return same;
        }
        if (cmd == "expect-active") {
            if (!need(3, "expect-active PATH true|false")) return false;
            // Only these two words are accepted, because `want` below would take anything else,
            // such as "True", to mean inactive.
            if (w[2] != "true" && w[2] != "false")
                return (why = "expect-active needs true or false"), false;
            GameObject* o = object(w[1], why);
            if (!o) return false;
            const bool want = w[2] == "true";
            if (o->active_in_hierarchy() != want) {
                why = "expected '" + w[1] + "' to be " + (want ? "active" : "inactive");
                return false;
            }
            return true;
        }
        if (cmd == "expect-text") {
            // Does not use need(): leaving the text out is allowed and means that the widget must
            // be empty.
            if (w.size() < 2) return (why = "usage: expect-text PATH TEXT"), false;
            GameObject* o = object(w[1], why);
            if (!o) return false;
            if (!hooks.text_of) return (why = "texts are not available here"), false;
            const auto text = hooks.text_of(*o);
            const std::string want = w.size() > 2 ? w[2] : "";
            // An object without a text widget fails even when the expected text is empty, so the
            // two cases are not confused.
            if (!text) return (why = "'" + w[1] + "' has no text widget"), false;
            if (*text != want)
                return (why = "expected text '" + want + "', found '" + *text + "'"), false;
            return true;
        }
        if (cmd == "expect-scene") {
            if (!need(2, "expect-scene NAME")) return false;
            if (engine.active_scene_name() != w[1]) {
                why = "expected scene " + w[1] + ", found " + engine.active_scene_name();
                return false;
            }
            return true;
        }
        if (cmd == "set-pref") {
            if (!need(4, "set-pref KEY int|float|string VALUE")) return false;
            if (w[2] == "int") {
                long long v;
                // to_int takes 64-bit values, so 3000000000 parses but is refused here; the cast
                // below would change it.
                if (!to_int(w[3], v) || v < INT32_MIN || v > INT32_MAX)
                    return (why = "not a 32-bit integer: " + w[3]), false;
                store.set_int(w[1], static_cast<std::int32_t>(v));
            } else if (w[2] == "float") {
                float v;
                if (!to_float(w[3], v)) return (why = "not a number: " + w[3]), false;
                store.set_float(w[1], v);
            } else if (w[2] == "string") {
                store.set_string(w[1], w[3]);
            } else {
                return (why = "set-pref type must be int, float or string"), false;
            }
            return true;
        }
        if (cmd == "load-scene") {
            if (!need(2, "load-scene NAME")) return false;
            // Checked first so that a misspelt name fails on this line. After the load, a script
            // needs a step that runs frames before it can expect the new scene.
            if (!engine.has_scene(w[1])) return (why = "no scene is named '" + w[1] + "'"), false;
            engine.load_scene(w[1]);
            return true;
        }
        if (cmd == "print-prefs") {
            if (w.size() < 2) return (why = "usage: print-prefs KEY..."), false;
            // What is printed is durable first.
            if (!store.commit_now())
                return (why = "print-prefs: progress cannot be saved: " + store.save_problem()),
                       false;
            // The line is built in full before anything is written. With coins at 120 and no key
            // named gems, "print-prefs coins gems" gives "prefs coins=120 gems=-".
            std::string line = "prefs";
            for (std::size_t i = 1; i < w.size(); ++i) {
                line += ' ';
                append_escaped(line, w[i]);
                line += '=';
                const std::optional<PrefType> type = store.type_of(w[i]);
                if (!type)
                    line += '-';
                else if (*type == PrefType::Int)
                    line += std::to_string(store.get_int(w[i]));
                else if (*type == PrefType::Float) {
                    char text[32];
                    const auto r = std::to_chars(text, text + sizeof text, store.get_float(w[i]));
                    line.append(text, r.ptr);
                } else
                    append_escaped(line, store.get_string(w[i]));
            }
            out << line << '\n';
            // Lets a program reading the output see the values as soon as the step is done.
            out.flush();
            return true;
        }
        if (cmd == "dump-tree") {
            out << dump_tree(engine);
            return true;
        }
        if (cmd == "screenshot") {
            if (!need(2, "screenshot FILE")) return false;
            if (!hooks.screenshot)
                return (why = "screenshots need a window or a GL context"), false;
            return hooks.screenshot(w[1], why);
        }
        // Reached only when no name matched, since each step above returns on its own.
        why = "unknown step '" + cmd + "'";
        return false;
    }
};

} // namespace

ScriptResult run_script(const std::string& text, Engine& engine, PrefStore& store,
                        const ScriptHooks& hooks, std::ostream& out, ScriptSettings settings) {
    Runner runner{engine, store, hooks, out, settings};
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number matches the one an editor shows.
        ++line_no;
        // Lines ending in CR LF keep the CR after getline. Left in place it would join the last
        // word, and "wait 5" would fail as not being a number.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        // '#' starts a comment only as the first character after the blanks. Further on it belongs
        // to the words, as in the path "#2".
        if (start == std::string::npos || line[start] == '#') continue;
        // expect-text, expect-pref and set-pref keep the rest of their line as one word.
        const std::string trimmed = line.substr(start);
        // rfind with position 0 tests only the start of the line. The limit counts the step's
        // name: set-pref gets 4 for name, key, type and value, so a string value may contain
        // blanks.
        const std::size_t words = trimmed.rfind("expect-text", 0) == 0   ? 3
                                  : trimmed.rfind("expect-pref", 0) == 0 ? 3
                                  : trimmed.rfind("set-pref", 0) == 0    ? 4
                                                                         : 16;
        const auto w = split_words(trimmed, words);
        std::string why;
        if (!runner.run_line(w, why)) {
            return {false, line_no,
                    "line " + std::to_string(line_no) + ": " + quote_for_message(trimmed) + ": " +
                        quote_for_message(why)};
        }
    }
    // The default result means success: ok is true, the line is 0 and the message is empty. An
    // empty script ends here as well.
    return {};
}

} // namespace siren

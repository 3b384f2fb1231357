/*
 * Turns binding text into the list of inputs held for each driving action, and converts actions
 * and inputs to and from their names. parse cuts the text into lines, resolves the left side with
 * driving_action_from_name and each listed name with input_source_from_name, and stores a list
 * only if it ends up with at least one input. Actions the text doesn't mention keep what they had,
 * so it is applied over an already filled object such as the one defaults builds.
 */
#include "platform/input/input_bindings.h"

#include "platform/core/log.h"
#include "platform/input/name_match.h"

namespace siren {
namespace {

// Indexed by the DrivingAction value, so the order must follow the enum: index 2 is SteerLeft and
// reads "steer_left".
constexpr std::array<std::string_view, kDrivingActionCount> kActionNames = {
    "throttle", "brake", "steer_left", "steer_right", "handbrake", "back",
};

struct AxisName {
    std::string_view name;
    GamepadAxis axis;
    bool positive;
};
// One entry per half-axis. Left and up are the negative halves, matching SDL, whose stick Y grows
// downwards. Triggers have only a positive half because they rest at zero.
constexpr std::array<AxisName, 10> kAxisNames = {{
    {"PadLeftStickLeft", GamepadAxis::LeftX, false},
    {"PadLeftStickRight", GamepadAxis::LeftX, true},
    {"PadLeftStickUp", GamepadAxis::LeftY, false},
    {"PadLeftStickDown", GamepadAxis::LeftY, true},
    {"PadRightStickLeft", GamepadAxis::RightX, false},
    {"PadRightStickRight", GamepadAxis::RightX, true},
    {"PadRightStickUp", GamepadAxis::RightY, false},
    {"PadRightStickDown", GamepadAxis::RightY, true},
    {"PadLeftTrigger", GamepadAxis::LeftTrigger, true},
    {"PadRightTrigger", GamepadAxis::RightTrigger, true},
}};

using detail::equal_ignore_case;

// Carriage returns are stripped too, because parse splits on '\n' alone and CRLF text leaves one
// at the end of each line. The result is a view into the caller's text.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string_view driving_action_name(DrivingAction action) {
    const auto i = static_cast<std::size_t>(action);
    return i < kDrivingActionCount ? kActionNames[i] : std::string_view();
}

std::optional<DrivingAction> driving_action_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kDrivingActionCount; ++i)
        if (equal_ignore_case(kActionNames[i], name)) return static_cast<DrivingAction>(i);
    return std::nullopt;
}

// Keys are tried first, then pad buttons, then half-axes, so a name known to more than one of them
// resolves to the earliest.
std::optional<InputSource> input_source_from_name(std::string_view name) {
    if (auto k = key_from_name(name)) return InputSource::key(*k);
    if (auto b = gamepad_button_from_name(name)) return InputSource::pad(*b);
    for (const AxisName& a : kAxisNames)
        if (equal_ignore_case(a.name, name)) return InputSource::axis(a.axis, a.positive);
    return std::nullopt;
}

std::string input_source_name(InputSource source) {
    switch (source.kind) {
    case InputSource::Kind::Key:
        return std::string(key_name(static_cast<Key>(source.code)));
    case InputSource::Kind::PadButton:
        return std::string(gamepad_button_name(static_cast<GamepadButton>(source.code)));
    case InputSource::Kind::PadAxisPositive:
    case InputSource::Kind::PadAxisNegative:
        for (const AxisName& a : kAxisNames)
            if (static_cast<unsigned char>(a.axis) == source.code &&
                a.positive == (source.kind == InputSource::Kind::PadAxisPositive))
                return std::string(a.name);
        // Reached when no entry has this axis and sign, such as the negative half of a trigger;
        // the result is then an empty string.
        break;
    }
    return {};
}

bool InputBindings::List::add(InputSource s) {
    // Both refusals look alike to the caller, so parse tests contains first and can then take
    // false to mean the list is full.
    if (count >= kMaxSources || contains(s)) return false;
    sources[count++] = s;
    return true;
}

bool InputBindings::List::contains(InputSource s) const {
    for (std::size_t i = 0; i < count; ++i)
        if (sources[i] == s) return true;
    return false;
}

InputBindings InputBindings::defaults() {
    InputBindings b;
    auto& throttle = b.of(DrivingAction::Throttle);
    throttle.add(InputSource::key(Key::W));
    throttle.add(InputSource::key(Key::Up));
    throttle.add(InputSource::axis(GamepadAxis::RightTrigger, true));
    auto& brake = b.of(DrivingAction::Brake);
    brake.add(InputSource::key(Key::S));
    brake.add(InputSource::key(Key::Down));
    brake.add(InputSource::axis(GamepadAxis::LeftTrigger, true));
    auto& left = b.of(DrivingAction::SteerLeft);
    left.add(InputSource::key(Key::A));
    left.add(InputSource::key(Key::Left));
    left.add(InputSource::axis(GamepadAxis::LeftX, false));
    left.add(InputSource::pad(GamepadButton::DpadLeft));
    auto& right = b.of(DrivingAction::SteerRight);
    right.add(InputSource::key(Key::D));
    right.add(InputSource::key(Key::Right));
    right.add(InputSource::axis(GamepadAxis::LeftX, true));
    right.add(InputSource::pad(GamepadButton::DpadRight));
    auto& handbrake = b.of(DrivingAction::Handbrake);
    handbrake.add(InputSource::key(Key::Space));
    handbrake.add(InputSource::pad(GamepadButton::X));
    auto& back = b.of(DrivingAction::Back);
    back.add(InputSource::key(Key::Escape));
    back.add(InputSource::pad(GamepadButton::B));
    return b;
}

int InputBindings::parse(std::string_view text, Log& log) {
    int problems = 0;
    int line_no = 0;
    auto problem = [&](std::string what) {
        // A file full of bad lines must not flood the log: the first ones are shown, the rest
        // counted at the end.
        if (++problems <= kMaxWarnings)
            log.warning("bindings line " + std::to_string(line_no) + ": " + what);
    };
    while (!text.empty()) {
        // Blank and comment lines count too, so the reported number is the line's position in the
        // passed text, starting at 1.
        ++line_no;
        const std::size_t nl = text.find('\n');
        std::string_view line = trim(text.substr(0, nl));
        // The text advances before any continue below, so a skipped line is never read again. A
        // last line without a newline leaves it empty, which ends the loop.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        // Only a leading marker makes a comment; a '#' after an input is read as part of that
        // input's name.
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;

        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            problem("expected 'action = input, input', line skipped");
            continue;
        }
        const std::string_view action_text = trim(line.substr(0, eq));
        const auto action = driving_action_from_name(action_text);
        if (!action) {
            problem("unknown action '" + std::string(action_text) +
                    "' (known: throttle, brake, steer_left, steer_right, handbrake, back), "
                    "line skipped");
            continue;
        }
        std::string_view rest = trim(line.substr(eq + 1));
        // Clears the action only when it is the whole value; inside a list the word is looked up
        // like any other input name.
        if (equal_ignore_case(rest, "none")) {
            of(*action) = List{};
            continue;
        }
        // Built aside so that a line with nothing usable leaves the action untouched. For "brake =
        // S, s, Down" the second item is dropped silently as a duplicate and the list ends with
        // two inputs.
        List list;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string_view name = trim(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            if (name.empty()) continue;
            const auto source = input_source_from_name(name);
            if (!source) {
                problem("unknown input '" + std::string(name) + "' for " +
                        std::string(action_text) + ", ignored");
                continue;
            }
            if (list.contains(*source)) continue;
            if (!list.add(*source))
                problem("more than " + std::to_string(kMaxSources) + " inputs for " +
                        std::string(action_text) + ", '" + std::string(name) + "' ignored");
        }
        // Adds to the problems already counted for the names: a value of two unknown names gives
        // three in total.
        if (list.count == 0) {
            problem("no usable input for " + std::string(action_text) +
                    ", the action keeps its inputs (write 'none' to clear it)");
            continue;
        }
        // Replaces rather than appends, so the later of two lines for the same action wins.
        of(*action) = list;
    }
    // With 23 problems, 20 have been logged and this line reports 3 more.
    if (problems > kMaxWarnings)
        log.warning("bindings: " + std::to_string(problems - kMaxWarnings) +
                    " more problems not shown");
    return problems;
}

} // namespace siren

#pragma once
// Which keys, gamepad buttons and gamepad half-axes drive each driving action, and the parser of
// the settings file's [bindings] section.
//
// Section lines look like `throttle = W, Up, PadRightTrigger`: an action name, '=', and a
// comma-separated list of inputs that replaces that action's defaults. `none` leaves the action
// without inputs (touch buttons still drive it). Inputs are key names (see key.h), gamepad
// button names (see gamepad.h), "PadLeftTrigger", "PadRightTrigger", and stick halves
// "PadLeftStickLeft", "PadLeftStickRight", "PadLeftStickUp", "PadLeftStickDown" (and the same
// for "PadRightStick..."). Names ignore case. Comments start with '#' or ';'.

#include "platform/input/gamepad.h"
#include "platform/input/key.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace siren {

class Log;

enum class DrivingAction : unsigned char {
    Throttle,   ///< "throttle", 0..1
    Brake,      ///< "brake", 0..1 (also reverse, as the car decides)
    SteerLeft,  ///< "steer_left", 0..1; steer = right - left
    SteerRight, ///< "steer_right", 0..1
    Handbrake,  ///< "handbrake", held or not
    Back,       ///< "back": the back key (Escape) and whatever else is bound to it
    Count
};
inline constexpr std::size_t kDrivingActionCount = static_cast<std::size_t>(DrivingAction::Count);

/// "throttle", "steer_left"...; "" for Count.
std::string_view driving_action_name(DrivingAction action);
std::optional<DrivingAction> driving_action_from_name(std::string_view name);

/// One input that can drive an action.
struct InputSource {
    enum class Kind : unsigned char {
        Key,             ///< `code` is a Key
        PadButton,       ///< `code` is a GamepadButton
        PadAxisPositive, ///< `code` is a GamepadAxis; its value above zero
        PadAxisNegative, ///< `code` is a GamepadAxis; minus its value below zero
    };
    Kind kind = Kind::Key;
    unsigned char code = 0;

    static InputSource key(Key k) { return {Kind::Key, static_cast<unsigned char>(k)}; }
    static InputSource pad(GamepadButton b) {
        return {Kind::PadButton, static_cast<unsigned char>(b)};
    }
    static InputSource axis(GamepadAxis a, bool positive) {
        return {positive ? Kind::PadAxisPositive : Kind::PadAxisNegative,
                static_cast<unsigned char>(a)};
    }
    friend bool operator==(const InputSource&, const InputSource&) = default;
};

/// Parses one input name; nothing for an unknown name.
std::optional<InputSource> input_source_from_name(std::string_view name);
/// The name input_source_from_name reads back.
std::string input_source_name(InputSource source);

struct InputBindings {
    static constexpr std::size_t kMaxSources = 8; ///< inputs per action at most

    struct List {
        std::array<InputSource, kMaxSources> sources{};
        std::size_t count = 0;
        bool add(InputSource s); ///< false when full or already present
        bool contains(InputSource s) const;
    };
    std::array<List, kDrivingActionCount> actions{};

    /// Arrows and WASD, Space for the handbrake, Escape for back, and on a gamepad the right
    /// and left triggers, the left stick and d-pad, X for the handbrake and B for back.
    static InputBindings defaults();

    const List& of(DrivingAction a) const { return actions[static_cast<std::size_t>(a)]; }
    List& of(DrivingAction a) { return actions[static_cast<std::size_t>(a)]; }

    /// Applies the lines of a [bindings] section over these bindings. A bad line (no '=',
    /// unknown action, no usable input) is skipped whole and the action keeps what it had; an
    /// unknown input name is skipped alone. The first kMaxWarnings problems are logged as
    /// warnings "bindings line N: ...", then one line counts the rest. Returns the number of
    /// problems.
    int parse(std::string_view text, Log& log);

    static constexpr int kMaxWarnings = 20;
};

} // namespace siren

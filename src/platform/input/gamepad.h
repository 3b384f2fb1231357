#pragma once
// Gamepad buttons and axes, laid out like a common console controller. Names (for the settings
// file) carry a "Pad" prefix: "PadA", "PadStart", "PadUp" (d-pad), "PadLeftShoulder"...

#include <cstddef>
#include <optional>
#include <string_view>

namespace siren {

enum class GamepadButton : unsigned char {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};

/// Sticks run -1..1 (x positive right, y positive down); triggers 0..1.
enum class GamepadAxis : unsigned char {
    LeftX,
    LeftY,
    RightX,
    RightY,
    LeftTrigger,
    RightTrigger,
    Count
};

inline constexpr std::size_t kGamepadButtonCount = static_cast<std::size_t>(GamepadButton::Count);
inline constexpr std::size_t kGamepadAxisCount = static_cast<std::size_t>(GamepadAxis::Count);

/// "PadA", "PadUp"...; "" for Count.
std::string_view gamepad_button_name(GamepadButton button);
/// Case-insensitive lookup of a "Pad..." button name.
std::optional<GamepadButton> gamepad_button_from_name(std::string_view name);

} // namespace siren

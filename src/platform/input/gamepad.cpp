/*
 * Converts between gamepad buttons and their names through one table, used by index in one
 * direction and searched in the other.
 */
#include "platform/input/gamepad.h"

#include "platform/input/name_match.h"

#include <array>

namespace siren {
namespace {

// Must follow the order of GamepadButton: DpadUp is 11, and entry 11 is "PadUp". A missing entry
// would still compile and leave an empty name at the end.
constexpr std::array<std::string_view, kGamepadButtonCount> kNames = {
    "PadA",
    "PadB",
    "PadX",
    "PadY",
    "PadBack",
    "PadGuide",
    "PadStart",
    "PadLeftStick",
    "PadRightStick",
    "PadLeftShoulder",
    "PadRightShoulder",
    "PadUp",
    "PadDown",
    "PadLeft",
    "PadRight",
};

using detail::equal_ignore_case;

} // namespace

std::string_view gamepad_button_name(GamepadButton button) {
    const auto i = static_cast<std::size_t>(button);
    return i < kGamepadButtonCount ? kNames[i] : std::string_view();
}

std::optional<GamepadButton> gamepad_button_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kGamepadButtonCount; ++i)
        if (equal_ignore_case(kNames[i], name)) return static_cast<GamepadButton>(i);
    return std::nullopt;
}

} // namespace siren

#pragma once
// Keyboard keys by their printed name. Names are what the settings file and scripts use:
// letters "A".."Z", digits "0".."9", "Up", "Down", "Left", "Right", "Space", "Enter",
// "Escape", "Tab", "Backspace", "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt",
// "RightAlt", "F1".."F12", "KeypadEnter", "Minus", "Equals", "Comma", "Period", "Slash".
// Lookup ignores case; "Return", "Esc", "Ctrl", "Shift" and "Alt" are accepted as aliases.

#include <cstddef>
#include <optional>
#include <string_view>

namespace siren {

enum class Key : unsigned char {
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Up,
    Down,
    Left,
    Right,
    Space,
    Enter,
    Escape,
    Tab,
    Backspace,
    LeftShift,
    RightShift,
    LeftCtrl,
    RightCtrl,
    LeftAlt,
    RightAlt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    KeypadEnter,
    Minus,
    Equals,
    Comma,
    Period,
    Slash,
    Count
};

inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Count);

/// The key's canonical name ("W", "Up", "Escape"); "" for Key::Count.
std::string_view key_name(Key key);
/// The key with this name (case-insensitive, aliases included); nothing for an unknown name.
std::optional<Key> key_from_name(std::string_view name);

} // namespace siren

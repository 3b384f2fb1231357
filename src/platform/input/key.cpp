/*
 * Converts between Key values and their names through two tables: one indexed by key for the
 * canonical names, and a short list of aliases that is consulted only when reading a name.
 */
#include "platform/input/key.h"

#include "platform/input/name_match.h"

#include <array>

namespace siren {
namespace {

// Must list the names in exactly the order of the Key enum, since the position is the key's value:
// index 26 holds "0" for Key::Num0. A new key needs its name at the same place here.
constexpr std::array<std::string_view, kKeyCount> kNames = {
    "A",           "B",        "C",         "D",         "E",          "F",        "G",
    "H",           "I",        "J",         "K",         "L",          "M",        "N",
    "O",           "P",        "Q",         "R",         "S",          "T",        "U",
    "V",           "W",        "X",         "Y",         "Z",          "0",        "1",
    "2",           "3",        "4",         "5",         "6",          "7",        "8",
    "9",           "Up",       "Down",      "Left",      "Right",      "Space",    "Enter",
    "Escape",      "Tab",      "Backspace", "LeftShift", "RightShift", "LeftCtrl", "RightCtrl",
    "LeftAlt",     "RightAlt", "F1",        "F2",        "F3",         "F4",       "F5",
    "F6",          "F7",       "F8",        "F9",        "F10",        "F11",      "F12",
    "KeypadEnter", "Minus",    "Equals",    "Comma",     "Period",     "Slash",
};

struct Alias {
    std::string_view name;
    Key key;
};
// Aliases work one way: "Ctrl" reads as Key::LeftCtrl, but key_name gives back "LeftCtrl". The
// unsided modifier names stand for the left key.
constexpr std::array<Alias, 5> kAliases = {{
    {"Return", Key::Enter},
    {"Esc", Key::Escape},
    {"Ctrl", Key::LeftCtrl},
    {"Shift", Key::LeftShift},
    {"Alt", Key::LeftAlt},
}};

using detail::equal_ignore_case;

} // namespace

std::string_view key_name(Key key) {
    const auto i = static_cast<std::size_t>(key);
    return i < kKeyCount ? kNames[i] : std::string_view();
}

std::optional<Key> key_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kKeyCount; ++i)
        if (equal_ignore_case(kNames[i], name)) return static_cast<Key>(i);
    for (const Alias& a : kAliases)
        if (equal_ignore_case(a.name, name)) return a.key;
    return std::nullopt;
}

} // namespace siren

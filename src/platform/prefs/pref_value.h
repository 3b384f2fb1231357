#pragma once
// The values the preference store holds: one 32-bit integer, float or string per key.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace siren {

enum class PrefType { Int, Float, String };

/// "int", "float" or "string": the names used by PrefStore::dump().
std::string_view pref_type_name(PrefType type);

/// A stored value: the variant index matches PrefType (0 int, 1 float, 2 string).
using PrefValue = std::variant<std::int32_t, float, std::string>;

/// One key with its value.
struct PrefEntry {
    std::string key;
    PrefValue value;
    PrefType type() const { return static_cast<PrefType>(value.index()); }
};

/// Appends text with backslash, tab, CR, LF and other control bytes escaped (\\, \t, \r, \n,
/// \xHH), so that a key or value always stays on one line of a message or a dump.
void append_escaped(std::string& out, std::string_view text);
/// The escaped text.
std::string escaped(std::string_view text);

} // namespace siren

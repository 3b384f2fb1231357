#pragma once
// The colour record: how a paint colour is kept in the preference store.
//
// One string value holding the Base64 text (standard alphabet, '=' padding) of 17 bytes: an
// array-type code, always 0 (an array of 32-bit floats), then red, green, blue and alpha as
// IEEE 754 single-precision floats, little-endian on every host. Opaque white is stored as
// "AAAAgD8AAIA/AACAPwAAgD8=".

#include "platform/core/color.h"
#include "platform/core/log.h"
#include "platform/prefs/pref_store.h"

#include <cstddef>
#include <string_view>

namespace siren {

/// Size of a colour record in bytes, before Base64.
inline constexpr std::size_t kColorRecordBytes = 17;

/// Stores color under key as a colour record (a 24-character string), replacing any value of
/// any type. The write goes to the in-memory store and cannot fail, so this returns true; it
/// reaches disk at the store's next commit.
bool write_color(PrefStore& store, std::string_view key, Color color);

/// The colour stored under key:
/// - key missing: (0, 0, 0, 0), nothing logged;
/// - not strict Base64 (or not a string value), or a decoded length that is not 1 + 4n: (0, 0, 0,
///   0) and the error line "Corrupt preference file for KEY";
/// - a type code other than 0: (0, 0, 0, 0) and the error line "KEY is not a Float array";
/// - fewer than four floats: (0, 0, 0, 0); more than four: the first four as r, g, b, a.
/// Nothing is repaired or rewritten.
Color read_color(const PrefStore& store, Log& log, std::string_view key);

} // namespace siren

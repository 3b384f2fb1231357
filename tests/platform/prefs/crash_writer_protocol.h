#pragma once
// What the crash-test writer stores for each step i, shared by the writer and the checker. Every
// step's keys go in one commit, so after a kill they must all belong to the same step.

#include <cstdint>
#include <string>

namespace siren::testkit {

inline constexpr int kCrashNoteKeys = 16;

inline std::int32_t crash_check(std::int32_t i) {
    return 7 * i + 3;
}

inline std::string crash_note_key(std::int32_t i) {
    return "note_" + std::to_string(i % kCrashNoteKeys);
}

/// A few hundred bytes, so a step spans more than one page now and then.
inline std::string crash_note(std::int32_t i) {
    return "note " + std::to_string(i) + " " +
           std::string(static_cast<std::size_t>(150 + i % 200), static_cast<char>('a' + i % 26));
}

} // namespace siren::testkit

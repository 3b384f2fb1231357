#pragma once
// Checks for programmer mistakes, active in every build type: a failed check prints where it
// failed and why to standard error, then aborts. Bad outside input is never a programmer
// mistake: report it and carry on instead.

#include <string_view>

namespace siren {

/// Prints the failed condition, `message` and the place, then aborts.
[[noreturn]] void assert_failed(const char* condition, std::string_view message, const char* file,
                                int line);

} // namespace siren

/// Aborts with `message` when `condition` is false (in every build type).
#define SIREN_ASSERT(condition, message)                                                           \
    do {                                                                                           \
        if (!(condition)) ::siren::assert_failed(#condition, (message), __FILE__, __LINE__);       \
    } while (false)

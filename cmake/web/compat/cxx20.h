// What the browser build's C++ library (emscripten 3.1.6: LLVM 14's libc++) lacks of C++20 and
// the game uses: std::bit_cast, and the floating-point std::from_chars and std::to_chars. Put in
// front of every source of the browser build (cmake/web.cmake). The same contracts as the
// standard's: from_chars in the general format (no leading whitespace nor '+', the longest
// prefix that parses, result_out_of_range beyond), to_chars the shortest text that reads back
// to the same value.
#pragma once
#include <charconv>
#include <cstring>
#include <type_traits>

namespace std {

#ifndef __cpp_lib_bit_cast
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
#endif

from_chars_result from_chars(const char* first, const char* last, float& value,
                             chars_format format = chars_format::general);
from_chars_result from_chars(const char* first, const char* last, double& value,
                             chars_format format = chars_format::general);
to_chars_result to_chars(char* first, char* last, float value);
to_chars_result to_chars(char* first, char* last, double value);

} // namespace std

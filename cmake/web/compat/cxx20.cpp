// See cxx20.h.
#include "cxx20.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Copies the range, lets strtod read it as a double, then maps the stop position back into the
// caller's range. value is written on success alone, so a failed parse leaves the caller's number
// as it was.
template <typename T> std::from_chars_result parse(const char* first, const char* last, T& value) {
    // The standard form takes no leading whitespace nor '+', which strtod would.
    if (first == last || *first == ' ' || *first == '\t' || *first == '\n' || *first == '+' ||
        *first == '\r' || *first == '\f' || *first == '\v')
        return {first, std::errc::invalid_argument};
    // strtod wants a terminated string; hex floats ("0x") are not the general format.
    std::string text(first, last);
    const char* digits = text.c_str() + (text[0] == '-' ? 1 : 0);
    // Cutting after the zero makes "0x1p3" parse as 0 with the stop at the x; "-0x1" is cut to
    // "-0".
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        text.resize(static_cast<std::size_t>(digits - text.c_str()) + 1);
    }
    // strtod does not clear errno on success, so a stale ERANGE would pass for a failure here.
    errno = 0;
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    // 1e39 fits a double but not a float, hence the second test; isfinite lets a written "inf"
    // through.
    if (errno == ERANGE || (sizeof(T) < sizeof(double) && std::isfinite(d) &&
                            std::fabs(d) > static_cast<double>(__FLT_MAX__)))
        return {stop, std::errc::result_out_of_range};
    value = static_cast<T>(d);
    return {stop, std::errc{}};
}

template <typename T> std::to_chars_result format(char* first, char* last, T value) {
    // The shortest of %.1g .. %.17g that reads back to the same value.
    char text[40];
    int n = 0;
    for (int precision = 1; precision <= 17; ++precision) {
        n = std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        T back{};
        parse(text, text + n, back);
        // The float 0.1 stops at precision 1, since "0.1" reads back equal. NaN never equals
        // itself, so value != value ends its loop.
        if (back == value || value != value) break;
    }
    // Checked before the copy, so a short buffer stays untouched; no terminator is written.
    if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(n));
    return {first + n, std::errc{}};
}

} // namespace

namespace std {

to_chars_result to_chars(char* first, char* last, float value) {
    return format(first, last, value);
}

to_chars_result to_chars(char* first, char* last, double value) {
    return format(first, last, value);
}

from_chars_result from_chars(const char* first, const char* last, float& value, chars_format) {
    return parse(first, last, value);
}

from_chars_result from_chars(const char* first, const char* last, double& value, chars_format) {
    return parse(first, last, value);
}

} // namespace std

/*
 * Turns the gap between a run and the best run into short signed text, plus a sign that picks its
 * colour. The finish and checkpoint functions choose which gap counts and hand it to the time or
 * hits formatter, which writes into the caller's buffer and returns the sign. No state is kept
 * between calls.
 */
#include "race/race_splits.h"

#include <cstdio>
#include <cstdlib>

namespace siren {

namespace {

// Three bytes in UTF-8, so the longest time text, a minus and 999:59.99, takes 12 bytes and the
// terminator.
constexpr const char* kMinus = "\xE2\x88\x92"; // U+2212 MINUS SIGN

void terminate(char* out, int size) {
    if (out && size > 0) out[0] = '\0';
}

} // namespace

Color split_color(SplitSign sign) {
    switch (sign) {
    case SplitSign::Ahead:
        return {0.30f, 0.92f, 0.42f, 1.0f};
    case SplitSign::Behind:
        return {1.0f, 0.30f, 0.28f, 1.0f};
    case SplitSign::Even:
        break;
    }
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

SplitSign format_time_split(std::int64_t delta_ms, bool minus_sign, char* out, int size) {
    terminate(out, size);
    // Hundredths, rounded half away from zero, at most 999:59.99 either way.
    const std::int64_t limit = 999LL * 60000LL + 59990LL;
    if (delta_ms > limit) delta_ms = limit;
    // Clamping comes before the negation below, so even the lowest 64-bit value ends up with a
    // magnitude that fits.
    if (delta_ms < -limit) delta_ms = -limit;
    const std::int64_t magnitude = delta_ms < 0 ? -delta_ms : delta_ms;
    // The sign is taken after rounding: -4 ms gives 0 and Even, -5 ms gives 1 and Ahead.
    const std::int64_t cs = (magnitude + 5) / 10;
    const SplitSign sign = cs == 0        ? SplitSign::Even
                           : delta_ms < 0 ? SplitSign::Ahead
                                          : SplitSign::Behind;
    if (!out || size <= 0) return sign;
    const char* prefix = sign == SplitSign::Even     ? ""
                         : sign == SplitSign::Behind ? "+"
                         : minus_sign                ? kMinus
                                                     : "-";
    const auto n = static_cast<std::size_t>(size);
    // Testing the rounded value carries 59995 ms over to 1:00.00; 62345 ms becomes 6235
    // hundredths, shown as 1:02.35.
    if (cs >= 6000)
        std::snprintf(out, n, "%s%lld:%02lld.%02lld", prefix, static_cast<long long>(cs / 6000),
                      static_cast<long long>((cs / 100) % 60), static_cast<long long>(cs % 100));
    else
        std::snprintf(out, n, "%s%lld.%02lld", prefix, static_cast<long long>(cs / 100),
                      static_cast<long long>(cs % 100));
    return sign;
}

SplitSign format_hits_split(int delta_hits, bool minus_sign, char* out, int size) {
    terminate(out, size);
    if (delta_hits == 0) return SplitSign::Even;
    const SplitSign sign = delta_hits < 0 ? SplitSign::Ahead : SplitSign::Behind;
    if (!out || size <= 0) return sign;
    const long magnitude = std::labs(static_cast<long>(delta_hits));
    std::snprintf(out, static_cast<std::size_t>(size), "%s%ld %s",
                  sign == SplitSign::Behind ? "+"
                  : minus_sign              ? kMinus
                                            : "-",
                  magnitude, magnitude == 1 ? "HIT" : "HITS");
    return sign;
}

SplitSign format_finish_split(GameplayType rule, std::int64_t run_ms, int run_hits,
                              std::int64_t best_ms, int best_hits, bool minus_sign, char* out,
                              int size) {
    // Hits outrank time: 3 hits against 1 reads +2 HITS even for a faster run.
    if (rule == GameplayType::Bumps && run_hits != best_hits)
        return format_hits_split(run_hits - best_hits, minus_sign, out, size);
    return format_time_split(run_ms - best_ms, minus_sign, out, size);
}

bool format_checkpoint_split(std::span<const std::uint32_t> best_split_ms, int index,
                             std::int64_t run_ms, bool minus_sign, char* out, int size,
                             SplitSign* sign) {
    terminate(out, size);
    // On this early return out is already empty and *sign keeps its old value, so callers must
    // test the result first.
    if (index < 0 || static_cast<std::size_t>(index) >= best_split_ms.size()) return false;
    const SplitSign s = format_time_split(
        run_ms - static_cast<std::int64_t>(best_split_ms[static_cast<std::size_t>(index)]),
        minus_sign, out, size);
    if (sign) *sign = s;
    return true;
}

} // namespace siren

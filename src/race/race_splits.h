#pragma once
// Split times: how the run being driven stands against the level's best run, at each
// checkpoint and at the finish. A split is the run's time minus the best run's time at the same
// point, shown with two decimals: "−0.42" (ahead, green), "+1.10" (behind, red), "0.00" (even,
// white). The level's rule decides what the finish compares: time on ramp levels; hurdle hits
// first on bump levels ("+1 HIT", "−2 HITS"), then time when the hits are the same. A
// checkpoint split always compares time.
//
// Everything here writes into the caller's fixed buffers and allocates nothing.

#include "platform/core/color.h"
#include "progress/saved_state.h"

#include <cstdint>
#include <span>

namespace siren {

enum class SplitSign {
    Ahead,  ///< better than the best run
    Behind, ///< worse than the best run
    Even,   ///< the same to the hundredth (or the same hits)
};

/// The colour a split is shown in: green ahead, red behind, white even.
Color split_color(SplitSign sign);

/// Writes the split of `delta_ms` (the run's time minus the best's, milliseconds) into `out`:
/// a sign and seconds with two decimals ("+1.10", "−0.42", "0.00"; "+1:02.35" from a minute
/// on). The sign follows the rounded hundredths, so "0.00" is always even. `minus_sign` uses
/// U+2212 for the minus, else "-" (a font without it). Returns the sign; `out` is always
/// terminated (at least 16 bytes is enough for any delta).
SplitSign format_time_split(std::int64_t delta_ms, bool minus_sign, char* out, int size);

/// Writes a difference of hurdle hits ("+1 HIT", "−2 HITS"; even: an empty text).
SplitSign format_hits_split(int delta_hits, bool minus_sign, char* out, int size);

/// The finish split by the level's rule (see the banner).
SplitSign format_finish_split(GameplayType rule, std::int64_t run_ms, int run_hits,
                              std::int64_t best_ms, int best_hits, bool minus_sign, char* out,
                              int size);

/// The split at checkpoint `index` (0-based, in the order passed): false (and `out` empty)
/// when the best run did not pass that many checkpoints, so there is nothing to compare.
bool format_checkpoint_split(std::span<const std::uint32_t> best_split_ms, int index,
                             std::int64_t run_ms, bool minus_sign, char* out, int size,
                             SplitSign* sign = nullptr);

} // namespace siren

#pragma once
// The star rule of a finished level: one definition for the race, the level data and the tests.

#include "progress/saved_state.h"

namespace siren {

/// Ramp levels: 3 stars at or under the par time, 2 within 1.5 times it, 1 otherwise.
constexpr int ramp_level_stars(float seconds, float par_time) {
    if (seconds <= par_time) return 3;
    if (seconds <= par_time * 1.5f) return 2;
    return 1;
}
/// Bump levels: 3 stars with no hurdle hit, 2 with one, 1 otherwise.
constexpr int bump_level_stars(int hits) {
    return hits == 0 ? 3 : hits == 1 ? 2 : 1;
}
/// The stars of a run of `seconds` with `hits` hurdle hits in a level of the given family.
constexpr int level_stars(GameplayType type, float seconds, float par_time, int hits) {
    return type == GameplayType::Ramps ? ramp_level_stars(seconds, par_time)
                                       : bump_level_stars(hits);
}

} // namespace siren

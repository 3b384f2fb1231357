/*
 * Checks how the stored gameplay type is read and how store keys are spelled, since a changed
 * spelling would miss the values already saved.
 */
#include "progress/saved_state.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

TEST(SavedState, AnyNonZeroGameplayTypeReadsAsBumpsAndKeysKeepTheirStoredSpelling) {
    // Only 0 reads as ramps; negative values count as bumps too.
    EXPECT_EQ(saved_state::gameplay_type(0), GameplayType::Ramps);
    EXPECT_EQ(saved_state::gameplay_type(1), GameplayType::Bumps);
    EXPECT_EQ(saved_state::gameplay_type(-3), GameplayType::Bumps);
    // This key has no underscore before the number, unlike the lock, star and car keys.
    EXPECT_EQ(saved_state::current_selected_level(GameplayType::Bumps), "current_selected_level1");
    EXPECT_EQ(saved_state::level_locked(GameplayType::Ramps, 4), "0_level_locked_4");
    // A stored 2 plays bumps, yet its keys keep the 2 it was stored with.
    EXPECT_EQ(saved_state::level_locked(2, 4), "2_level_locked_4");
    EXPECT_EQ(saved_state::current_selected_level(2), "current_selected_level2");
    EXPECT_EQ(saved_state::level_stars("desert", 0), "desert_level_stars_0");
    EXPECT_EQ(saved_state::car_color(9), "car_color_9");
    EXPECT_EQ(saved_state::front_suspension(2), "front_suspension_2");
}

} // namespace
} // namespace siren

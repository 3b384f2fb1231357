#include "content/levels/car_table.h"
#include "content/game_content.h"
#include "content/police_car.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

TEST(CarTable, TheShippedFileHoldsTodaysCars) {
    const CarTableResult loaded = car_table::load(default_assets_dir() + "/cars.json");
    ASSERT_TRUE(loaded.ok()) << loaded.errors.front();
    EXPECT_TRUE(loaded.warnings.empty());
    ASSERT_EQ(loaded.table.cars.size(), static_cast<std::size_t>(kPoliceCarCount));
    for (int i = 0; i < kPoliceCarCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded.table.cars[static_cast<std::size_t>(i)], police_car_spec(i));
    }
}

} // namespace
} // namespace siren

/*
 * Checks the fixed tables behind the levels: material colours, the career order of worlds and
 * their lookups, and the stars a level earns. The lookups are tried with unknown input too, since
 * each has its own answer for it.
 */
#include "content/levels/level_data.h"
#include "content/levels/world_table.h"
#include "progress/star_rule.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

TEST(WorldTable, EveryMaterialALevelMayNameHasItsOwnColour) {
    // The fallback colour for an unknown name. A listed material must differ from it in at least
    // one channel.
    const Color unknown = world_table::material_color("no such material");
    for (const TrackMaterial& m : world_table::materials()) {
        EXPECT_TRUE(is_known_material(m.name)) << m.name;
        const Color c = world_table::material_color(m.name);
        EXPECT_FALSE(c.r == unknown.r && c.g == unknown.g && c.b == unknown.b)
            << m.name << " renders grey";
    }
    // Dirt is brown: more red than green, more green than blue.
    const Color dirt = world_table::material_color("dirt");
    EXPECT_GT(dirt.r, dirt.g);
    EXPECT_GT(dirt.g, dirt.b);
    EXPECT_FALSE(is_known_material("grass"));
}

TEST(WorldTable, WorldsInCareerOrderWithTheirStoredIds) {
    ASSERT_EQ(world_table::worlds().size(), static_cast<std::size_t>(world_table::kWorldCount));
    EXPECT_EQ(world_table::worlds()[0].id, "city");
    EXPECT_EQ(world_table::worlds()[1].id, "desert");
    EXPECT_EQ(world_table::worlds()[2].id, "snow");
    // Compares addresses, so the lookup must return the table's own entry and not a copy.
    EXPECT_EQ(world_table::find_world("desert"), &world_table::worlds()[1]);
    EXPECT_EQ(world_table::find_world(""), nullptr);
    // An index past the end and a negative one both fall back to the first world.
    EXPECT_EQ(&world_table::world_or_first(7), &world_table::worlds()[0]);
    EXPECT_EQ(&world_table::world_or_first(-1), &world_table::worlds()[0]);
    EXPECT_EQ(world_table::world_id_list(), "city, desert or snow");
}

TEST(StarRule, RampsByParTimeBumpsByHits) {
    struct Case {
        GameplayType type;
        float seconds;
        int hits;
        int stars;
    };
    // Par is 20 s. Ramps gives 3 stars at exactly 20 s despite 5 hits, 2 at 30 s and 1 at 30.01 s.
    // Bumps ignores time: 500 s without a hit still earns 3.
    const Case cases[] = {
        {GameplayType::Ramps, 20.0f, 5, 3},  {GameplayType::Ramps, 30.0f, 0, 2},
        {GameplayType::Ramps, 30.01f, 0, 1}, {GameplayType::Bumps, 500.0f, 0, 3},
        {GameplayType::Bumps, 1.0f, 1, 2},   {GameplayType::Bumps, 1.0f, 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(level_stars(c.type, c.seconds, 20.0f, c.hits), c.stars)
            << c.seconds << " s, " << c.hits << " hits";
}

} // namespace
} // namespace siren

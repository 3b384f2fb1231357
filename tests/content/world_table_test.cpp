/*
 * Checks the world table from three sides: the lookups by name, id and index, the shipped
 * worlds.json against the built-in table, and damaged copies of that file against the errors they
 * must give. The file tests lean on each other, since the damaged copies start from the shipped
 * text and must fall back to the same built-in worlds the shipped file is compared with. A change
 * of a world's values therefore has to be made in the file, in the built-in table and in the
 * expectations here. The star rule for finished levels is tested at the end and shares nothing
 * with the table.
 */
#include "content/game_content.h"
#include "content/levels/level_data.h"
#include "content/levels/world_table.h"
#include "platform/core/file_read.h"
#include "progress/star_rule.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

TEST(WorldTable, EveryMaterialALevelMayNameHasItsOwnColour) {
    // A name that is not in the table gives the fallback colour, which the loop uses as the mark
    // of a missing entry.
    const Color unknown = world_table::material_color("no such material");
    for (const TrackMaterial& m : world_table::materials()) {
        EXPECT_TRUE(is_known_material(m.name)) << m.name;
        const Color c = world_table::material_color(m.name);
        // A colour counts as the fallback only if all three channels match, so a material may
        // share one or two of them.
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
    // Compares addresses: the lookup must return the entry in the table itself, not an equal copy.
    EXPECT_EQ(world_table::find_world("desert"), &world_table::worlds()[1]);
    EXPECT_EQ(world_table::find_world(""), nullptr);
    // An index outside the table, above or below, falls back to the first world.
    EXPECT_EQ(&world_table::world_or_first(7), &world_table::worlds()[0]);
    EXPECT_EQ(&world_table::world_or_first(-1), &world_table::worlds()[0]);
    EXPECT_EQ(world_table::world_id_list(), "city, desert or snow");
}

TEST(WorldTable, TheShippedFileHoldsTodaysWorldsAndKeys) {
    const WorldTableResult loaded = world_table::load(default_assets_dir() + "/worlds.json");
    // The message reads the first error only when the load has failed, so the list is not empty
    // then.
    ASSERT_TRUE(loaded.ok()) << loaded.errors.front();
    EXPECT_TRUE(loaded.warnings.empty());
    const WorldTable builtin = world_table::builtin_table();
    for (std::size_t i = 0; i < builtin.worlds.size(); ++i) {
        SCOPED_TRACE(builtin.worlds[i].id);
        // Compares whole entries, so the look and the sun of a world count as well as its id.
        EXPECT_EQ(loaded.table.worlds[i], builtin.worlds[i]);
    }
    // The keys of the player's stars and locks, the folders and the thresholds of today.
    struct Today {
        const char* id;
        const char* label;
        const char* levels;
        int stars_needed;
    };
    const Today today[] = {{"city", "CITY", "city", 0},
                           {"desert", "DESERT", "desert", 30},
                           {"snow", "SNOW", "snow", 60}};
    for (std::size_t i = 0; i < std::size(today); ++i) {
        const WorldInfo& w = loaded.table.worlds[i];
        // The values of WorldId must follow the order of the table, starting at 0.
        EXPECT_EQ(w.world, static_cast<WorldId>(i));
        EXPECT_EQ(w.id, today[i].id);
        EXPECT_EQ(w.label, today[i].label);
        EXPECT_EQ(w.levels, today[i].levels);
        EXPECT_EQ(w.stars_needed, today[i].stars_needed);
    }
    EXPECT_EQ(loaded.table.city_map_stars, 45);
    EXPECT_EQ(builtin.city_map_stars, 45);
}

// Each case edits the shipped file once (the first match) and names the fault it must give.
TEST(WorldTable, AFaultyFileNamesThePlaceAndKeepsTheBuiltInWorlds) {
    struct Case {
        // The text must occur in the shipped file character for character, blanks included;
        // reformatting the file breaks the cases.
        const char* find;
        const char* replace;
        const char* error;
    };
    // Broken syntax is reported by line and column, a bad value by its path, such as
    // worlds[1].stars_needed. The case with "old" keeps the JSON valid: it empties the list of
    // worlds and moves the entries under another key, so only the count is wrong.
    const Case cases[] = {
        {"\"worlds\": [", "\"worlds\": [,", "worlds.json: line 4, column"},
        {"\"stars_needed\": 30", "\"stars_needed\": \"30\"",
         "worlds.json: worlds[1].stars_needed: expected a whole number, found string"},
        {"\"stars_needed\": 0", "\"stars_needed\": 5",
         "worlds.json: worlds[0].stars_needed: must be 0: the first world is open from the start"},
        {"\"stars_needed\": 60", "\"stars_needed\": 20",
         "worlds.json: worlds[2].stars_needed: must be at least the stars of the world before"},
        {"\"id\": \"snow\"", "\"id\": \"desert\"",
         "worlds.json: worlds[2].id: \"desert\" is already the id of worlds[1]"},
        {"\"levels\": \"snow\"", "\"levels\": \"../snow\"",
         "worlds.json: worlds[2].levels: must be made of a-z, 0-9, '_' and '-'"},
        {"\"id\": \"city\"", "\"id\": \"\"",
         "worlds.json: worlds[0].id: must be 1 to 16 characters"},
        {"\"fog_end\": 520", "\"fog_end\": 80",
         "worlds.json: worlds[1].look.fog_end: must be further than fog_start"},
        {"\"pitch\": 22", "\"pitch\": 200",
         "worlds.json: worlds[2].sun.pitch: must be a number from 5 to 90 degrees"},
        {"\"sky_top\": [0.22, 0.45, 0.82]", "\"sky_top\": [0.22, 0.45]",
         "worlds.json: worlds[0].look.sky_top: expected [red, green, blue], each from 0 to 1"},
        {"\"city_map_stars\": 45", "\"city_map_stars\": -1",
         "worlds.json: city_map_stars: must be a whole number from 0 to 1000"},
        {"\"worlds\": [", "\"worlds\": [], \"old\": [", "worlds.json: worlds: must hold 3 entries"},
        {"\"label\": \"CITY\",", "", "worlds.json: worlds[0].label: missing"},
    };
    const FileReadResult shipped =
        read_regular_file(default_assets_dir() + "/worlds.json", 1 << 20);
    ASSERT_TRUE(shipped.ok()) << shipped.error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // A fresh copy for this case, so the edits do not add up and the error can only come from
        // this one.
        std::string text = shipped.text;
        const std::size_t at = text.find(c.find);
        // If the text is no longer in the file, the case stops here and does not go on to edit at
        // a meaningless position.
        ASSERT_NE(at, std::string::npos) << c.find;
        text.replace(at, std::string_view(c.find).size(), c.replace);
        const WorldTableResult r = world_table::read(text);
        ASSERT_FALSE(r.ok());
        // rfind with position 0 looks only at the start, so this is a prefix test: the message may
        // go on after the expected part, as it does with the column number.
        EXPECT_EQ(r.errors.front().rfind(c.error, 0), 0u) << r.errors.front();
        // One bad value rejects the whole file: even the worlds that were read correctly are not
        // used.
        EXPECT_EQ(r.table.worlds, world_table::builtin_table().worlds);
        EXPECT_EQ(r.table.city_map_stars, 45);
    }
}

// With a par time of 20 s, ramps give three stars at 20 s, two up to and including 30 s, and one
// at 30.01 s; the 5 hits in the first case cost nothing. Bumps go by hits alone: none gives three
// stars even after 500 s, one gives two, two give one.
TEST(StarRule, RampsByParTimeBumpsByHits) {
    struct Case {
        GameplayType type;
        float seconds;
        int hits;
        int stars;
    };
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

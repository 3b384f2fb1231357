// The level catalogue and the loader's budgets: a refused file costs only its own level, and no
// accepted level builds more than ten times what the largest shipped level does.

#include "content/game_content.h"
#include "content/level_builder.h"
#include "content/levels/level_data.h"
#include "content/levels/world_table.h"
#include "platform/physics/physics_world.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace siren {
namespace {

namespace fs = std::filesystem;

// Without SIREN_SOURCE_DIR the path is relative, so the test must then be started from the top of
// the source tree.
fs::path shipped_levels() {
    const char* source = std::getenv("SIREN_SOURCE_DIR");
    return fs::path(source ? source : ".") / "assets" / "levels";
}

TEST(LevelCatalog, ARefusedFileLeavesOnlyItsOwnLevelUnavailable) {
    const fs::path folder =
        fs::temp_directory_path() / ("siren-levels-" + std::to_string(::getpid()));
    // Process ids are reused, so a folder of an earlier run may still be there.
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy(shipped_levels(), folder, fs::copy_options::recursive);
    // Two kinds of loss: ramp_02 is cut off in the middle of its JSON, and bump_04 is gone
    // altogether. File names count from 1 and the catalogue from 0, so these are ramp index 1 and
    // bump index 3 in the checks below.
    std::ofstream(folder / "city" / "ramp_02.json", std::ios::trunc) << "{ \"format\": 1, ";
    fs::remove(folder / "city" / "bump_04.json");

    std::vector<std::string> problems;
    const LevelCatalog catalog = load_level_catalog(folder.string(), problems);
    const WorldLevels& city = catalog.world(0);
    // The sizes are asserted first because the code below indexes into the refusals; a refused
    // level keeps its slot in the list.
    ASSERT_EQ(city.ramps.size(), 20u);
    ASSERT_EQ(city.bumps.size(), 20u) << "a missing number is a gap, not the end of the family";
    EXPECT_EQ(catalog.counts(), (std::vector<int>{20, 20, 20})) << "every world keeps its numbers";
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(catalog.is_available(0, GameplayType::Ramps, i), i != 1)
            << "ramp level " << i + 1;
        EXPECT_EQ(catalog.is_available(0, GameplayType::Bumps, i), i != 3)
            << "bump level " << i + 1;
        EXPECT_TRUE(catalog.is_available(1, GameplayType::Ramps, i))
            << "another world is untouched";
    }
    // A refused level is found as null, so a caller has to check before using the pointer. Index
    // 2, the level right after it, must still be itself and not have moved up by one.
    EXPECT_EQ(catalog.find(0, GameplayType::Ramps, 1), nullptr);
    ASSERT_NE(catalog.find(0, GameplayType::Ramps, 2), nullptr);
    EXPECT_EQ(catalog.find(0, GameplayType::Ramps, 2)->index, 2)
        << "the levels after keep their numbers";
    EXPECT_NE(city.ramp_refusals[1].find("ramp_02.json"), std::string::npos)
        << city.ramp_refusals[1];
    // Ramps are reported before bumps, and each lost level gives one entry.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("(level 2 is unavailable)"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("bump level 4: no level file"), std::string::npos) << problems[1];
    fs::remove_all(folder);
}

// Writes a level that differs only in the number and length of its roads. All pieces lie at the
// same spot, which is enough here because the tests are after the object count, not a drivable
// track.
std::string road_level(int pieces, float length) {
    std::string text =
        R"({"format": 1, "family": "ramp", "index": 0, "name": "Long", "par_time": 60,
        "spawn": {"position": [0, 1, 0]}, "finish": {"position": [0, 0, 100], "size": [10, 5, 2]},
        "driving_line": [{"position": [0, 0, 0], "speed": 50}, {"position": [0, 0, 100], "speed": 50}],
        "pieces": [)";
    for (int i = 0; i < pieces; ++i) {
        // The comma goes before every piece but the first, as JSON allows none after the last.
        if (i) text += ",";
        // to_string writes a float with six decimals, such as 2000.000000, which is still a valid
        // JSON number.
        text += R"({"type": "road", "position": [0, 0, 0], "size": [10, 1, )" +
                std::to_string(length) + "]}";
    }
    return text + "]}";
}

TEST(LevelBudget, AnOversizedLevelIsRefusedWithAClearError) {
    // Inside every per-field limit (2,000 m pieces), but 2,000 of them would build 666,000 objects.
    const LevelParseResult huge = parse_level(road_level(2000, 2000.0f), "huge.json");
    ASSERT_FALSE(huge.ok());
    EXPECT_NE(huge.error.find("huge.json: pieces:"), std::string::npos) << huge.error;
    // By the figure above a 2,000 m road builds 333 objects, so 100 of them make 33,300. This
    // passes as a number of pieces but not as a number of objects, which gives the other error.
    const LevelParseResult long_roads = parse_level(road_level(100, 2000.0f), "long.json");
    ASSERT_FALSE(long_roads.ok());
    EXPECT_NE(long_roads.error.find("scene objects, more than the budget of 2500"),
              std::string::npos)
        << long_roads.error;
    EXPECT_TRUE(parse_level(road_level(10, 200.0f), "fine.json").ok());
}

// Counts the object itself and everything below it, so a root without children gives 1.
std::size_t count_objects(Transform& t) {
    std::size_t n = 1;
    for (Transform* child : t.children())
        n += count_objects(*child);
    return n;
}

TEST(LevelBudget, BudgetsStayWithinTenTimesTheLargestShippedLevel) {
    std::vector<std::string> problems;
    const LevelCatalog catalog = load_level_catalog(shipped_levels().string(), problems);
    // A level that failed to load would be missing from the maximum below and make the budgets
    // look too generous.
    ASSERT_TRUE(problems.empty()) << problems.front();
    Engine engine;
    PhysicsWorld::create(engine); // the colliders register with it
    GameObject& parent = engine.create_object("Levels");
    GameObject& controller = engine.create_object("Controller");
    // Each field keeps its own maximum, so the three may come from three different levels.
    LevelCost largest;
    for (const WorldLevels& world : catalog.worlds)
        for (const auto* family : {&world.ramps, &world.bumps})
            for (const LevelData& level : *family) {
                // Every level is built with the first world's entry, whichever world it belongs
                // to. The built levels stay in the engine, but counting starts at each level's own
                // root, so they don't add up.
                const LevelCost cost = level_cost(level);
                // The loader's count is what the builder really makes.
                GameObject& root = build_level(engine, level, parent.transform(), controller,
                                               world_table::worlds()[0]);
                EXPECT_EQ(count_objects(root.transform()), cost.objects) << level.file_name;
                largest.pieces = std::max(largest.pieces, cost.pieces);
                largest.objects = std::max(largest.objects, cost.objects);
                largest.extent = std::max(largest.extent, cost.extent);
            }
    const LevelLimits limits;
    // Fails when a budget is raised too far, and also when the largest shipped level is made
    // smaller or removed; the budget then has to come down with it.
    EXPECT_LE(limits.max_pieces, 10 * largest.pieces);
    EXPECT_LE(limits.max_objects, 10 * largest.objects);
    EXPECT_LE(limits.max_extent, 10.0f * largest.extent);
    std::printf(
        "largest shipped level: %zu pieces, %zu objects, %.0f m; budgets %zu, %zu, %.0f m\n",
        largest.pieces, largest.objects, static_cast<double>(largest.extent), limits.max_pieces,
        limits.max_objects, static_cast<double>(limits.max_extent));

    // A level right at the object budget builds what its count says.
    LevelParseResult at_budget = parse_level(road_level(67, 200.0f), "budget.json");
    ASSERT_TRUE(at_budget.ok()) << at_budget.error;
    // Keeps the sample close to the limit: with a budget of 2500 it must count more than 2250
    // objects, while the parser's acceptance shows it is not over. If the objects per road change,
    // the 67 pieces need adjusting.
    EXPECT_GT(level_cost(*at_budget.level).objects, limits.max_objects * 9 / 10);
    GameObject& root = build_level(engine, *at_budget.level, parent.transform(), controller,
                                   world_table::worlds()[0]);
    // The shipped levels have shown that count and builder agree at ordinary sizes; this repeats
    // the check near the limit, where a wrong count would let too much through.
    EXPECT_EQ(count_objects(root.transform()), level_cost(*at_budget.level).objects);
}

} // namespace
} // namespace siren

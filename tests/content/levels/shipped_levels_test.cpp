// Every level the game ships loads cleanly, passes the drivability checks, and the career's
// difficulty curve holds: within a world the levels grow, and each world starts where the one
// before it was at its LEVEL 8.

#include "content/levels/level_lint.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace siren {
namespace {

const char* const kWorlds[] = {"city", "desert", "snow"};
constexpr int kLevelsPerFamily = 20;

std::filesystem::path levels_folder() {
    const char* source = std::getenv("SIREN_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "assets" / "levels";
}

std::string file_name(const std::string& family, int number) {
    return family + (number < 10 ? "_0" : "_") + std::to_string(number) + ".json";
}

LevelData load(const std::string& world, const std::string& family, int number) {
    const auto result = load_level(levels_folder() / world / file_name(family, number));
    EXPECT_TRUE(result.ok()) << result.error;
    return result.ok() ? *result.level : LevelData{};
}

// What makes a level hard, as the checks measure it.
struct Difficulty {
    float length = 0.0f;
    std::size_t jumps = 0;
    float longest_gap = 0.0f;
    std::size_t hurdles = 0;
    std::size_t markers = 0;
    float narrowest = 1e9f; // the narrowest road piece (m)
};

Difficulty measure(const LevelData& level) {
    const lint::LintReport report = lint::lint_level(level);
    Difficulty d;
    d.length = report.line_length;
    d.jumps = report.jumps.size();
    for (const lint::Jump& jump : report.jumps)
        d.longest_gap = std::max(d.longest_gap, jump.gap);
    d.hurdles = level.hurdles.size();
    d.markers = level.obstacle_markers.size();
    for (const TrackPiece& p : level.pieces)
        if (p.type == PieceType::Road) d.narrowest = std::min(d.narrowest, p.size.x);
    return d;
}

TEST(ShippedLevels, EachWorldHoldsItsOwnTwentyLevelsOfEachFamily) {
    for (const char* world : kWorlds) {
        std::vector<std::string> names, expected;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(levels_folder() / world, ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const std::string family : {"bump", "ramp"})
            for (int n = 1; n <= kLevelsPerFamily; ++n)
                expected.push_back(file_name(family, n));
        EXPECT_EQ(names, expected) << world;
    }
    // Nothing is left at the top of the folder: every level belongs to a world.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(levels_folder(), ec))
        EXPECT_TRUE(entry.is_directory()) << entry.path();
    // The worlds are not reskins of each other: LEVEL 1 differs from world to world.
    EXPECT_NE(measure(load("city", "ramp", 1)).length, measure(load("desert", "ramp", 1)).length);
    EXPECT_NE(measure(load("desert", "bump", 1)).length, measure(load("snow", "bump", 1)).length);
}

TEST(ShippedLevels, EachLoadsWithoutWarningsAndPassesTheChecks) {
    for (const char* world : kWorlds) {
        for (const std::string family : {"ramp", "bump"}) {
            for (int n = 1; n <= kLevelsPerFamily; ++n) {
                SCOPED_TRACE(std::string(world) + "/" + file_name(family, n));
                const auto result = load_level(levels_folder() / world / file_name(family, n));
                ASSERT_TRUE(result.ok()) << result.error;
                const LevelData& level = *result.level;
                EXPECT_TRUE(level.warnings.empty()) << level.warnings.front();
                EXPECT_EQ(level_family_name(level.family), family);
                EXPECT_EQ(level.index, n - 1);
                EXPECT_GE(level.checkpoints.size(), 2u);
                for (const std::string& problem : lint::lint_level(level).problems)
                    ADD_FAILURE() << problem;
            }
        }
    }
}

TEST(ShippedLevels, DifficultyGrowsWithinEachWorld) {
    for (const char* world : kWorlds) {
        for (const std::string family : {"ramp", "bump"}) {
            const Difficulty first = measure(load(world, family, 1));
            const Difficulty last = measure(load(world, family, kLevelsPerFamily));
            Difficulty previous = first;
            for (int n = 2; n <= kLevelsPerFamily; ++n) {
                SCOPED_TRACE(std::string(world) + "/" + file_name(family, n));
                const Difficulty d = measure(load(world, family, n));
                // Never shorter, wider or with fewer hurdles, markers or jumps than the level
                // before.
                EXPECT_GE(d.length, previous.length * 0.97f);
                EXPECT_LE(d.narrowest, previous.narrowest + 1e-3f);
                EXPECT_GE(d.hurdles, previous.hurdles);
                EXPECT_GE(d.markers, previous.markers);
                EXPECT_GE(d.jumps, previous.jumps);
                if (family == "ramp") {
                    EXPECT_GE(d.longest_gap, previous.longest_gap * 0.9f);
                }
                previous = d;
            }
            // And from LEVEL 1 to LEVEL 20 clearly harder.
            EXPECT_GT(last.length, first.length * 1.5f) << world << " " << family;
            EXPECT_LT(last.narrowest, first.narrowest) << world << " " << family;
            EXPECT_GT(last.markers, first.markers) << world << " " << family;
            if (family == "ramp") {
                EXPECT_GT(last.jumps, first.jumps) << world;
            } else {
                EXPECT_GT(last.hurdles, first.hurdles) << world;
            }
        }
    }
}

TEST(ShippedLevels, EachWorldStartsWhereTheOneBeforeWasAtItsLevelEight) {
    for (int w = 1; w < 3; ++w) {
        for (const std::string family : {"ramp", "bump"}) {
            SCOPED_TRACE(std::string(kWorlds[w]) + " " + family);
            const Difficulty start = measure(load(kWorlds[w], family, 1));
            const Difficulty before = measure(load(kWorlds[w - 1], family, 8));
            const Difficulty before_start = measure(load(kWorlds[w - 1], family, 1));
            EXPECT_NEAR(start.length, before.length, before.length * 0.1f);
            EXPECT_NEAR(start.narrowest, before.narrowest, 0.3f);
            EXPECT_EQ(start.jumps, before.jumps);
            EXPECT_EQ(start.hurdles, before.hurdles);
            EXPECT_GT(start.length, before_start.length);
        }
    }
}

// The slalom hurdles close the middle of the road: a car 1.8 m wide driving straight down the
// centre of the road hits them, so the weave has to be driven.
TEST(ShippedLevels, SlalomHurdlesCannotBePassedByDrivingStraight) {
    for (const char* world : kWorlds) {
        for (int n = 1; n <= kLevelsPerFamily; ++n) {
            SCOPED_TRACE(std::string(world) + "/" + file_name("bump", n));
            const LevelData level = load(world, "bump", n);
            int blocking = 0;
            for (const LevelBox& h : level.hurdles) {
                const TrackPiece* road = nullptr;
                ASSERT_TRUE(lint::surface_below(level, h.position.x, h.position.z,
                                                h.position.y + 0.5f, 1.0f, &road));
                // The hurdle's span across the road, in the road's own frame.
                const Vec3 local(glm::inverse(piece_transform(*road)) * Vec4(h.position, 1.0f));
                const float lo = local.x - h.size.x * 0.5f, hi = local.x + h.size.x * 0.5f;
                blocking += lo < 0.9f && hi > -0.9f;
            }
            EXPECT_GE(blocking, 2);
            EXPECT_GE(blocking * 2, static_cast<int>(level.hurdles.size()));
        }
    }
}

TEST(ShippedLevels, EveryLevelHasARunOutAfterItsFinish) {
    // Past the finish the road goes on for at least 40 m: a car braked at the finish line comes
    // to rest on the track.
    for (const char* world : kWorlds) {
        for (const std::string family : {"ramp", "bump"}) {
            for (int n = 1; n <= kLevelsPerFamily; ++n) {
                SCOPED_TRACE(std::string(world) + "/" + file_name(family, n));
                const LevelData level = load(world, family, n);
                ASSERT_TRUE(level.finish);
                const float yaw = level.finish->yaw * kDegToRad;
                const Vec3 ahead(std::sin(yaw), 0.0f, std::cos(yaw));
                for (float d = 0.0f; d <= 40.0f; d += 2.0f) {
                    const Vec3 p = level.finish->position + ahead * d;
                    const auto y = lint::surface_below(level, p.x, p.z, p.y + 1.5f, 3.0f);
                    ASSERT_TRUE(y && std::abs(*y - p.y) < 0.1f) << d << " m past the finish";
                }
            }
        }
    }
}

TEST(ShippedLevels, TheGroundUnderEveryLevelIsSolidAndCatchesACarThatLeavesTheTrack) {
    for (const char* world : kWorlds) {
        const LevelData level = load(world, "ramp", kLevelsPerFamily);
        const LevelBounds track = track_bounds(level);
        const LevelBox ground = level_ground(level);
        const LevelBox fail = ground_fail_volume(level);
        // Under the whole track, a little below its lowest point.
        EXPECT_LE(ground.position.x - ground.size.x * 0.5f, track.min.x - 50.0f);
        EXPECT_GE(ground.position.x + ground.size.x * 0.5f, track.max.x + 50.0f);
        EXPECT_LE(ground.position.z - ground.size.z * 0.5f, track.min.z - 50.0f);
        EXPECT_GE(ground.position.z + ground.size.z * 0.5f, track.max.z + 50.0f);
        const float top = ground.position.y + ground.size.y;
        EXPECT_NEAR(top, track.min.y - 3.0f, 1e-3f);
        // The fail volume lies on it: a car resting on the ground is inside it.
        EXPECT_LT(fail.position.y, top);
        EXPECT_GT(fail.position.y + fail.size.y, top + 0.5f);
        EXPECT_FLOAT_EQ(fail.size.x, ground.size.x);
        EXPECT_FLOAT_EQ(fail.size.z, ground.size.z);
    }
}

TEST(ShippedLevels, TheFormatPagesExampleLoadsAndPasses) {
    const char* source = std::getenv("SIREN_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(source ? source : ".") / "docs" / "level-format.md");
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto begin = page.find("```json\n");
    ASSERT_NE(begin, std::string::npos);
    const auto end = page.find("```", begin + 8);
    ASSERT_NE(end, std::string::npos);
    const LevelParseResult result = parse_level(page.substr(begin + 8, end - begin - 8), "example");
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_TRUE(result.level->warnings.empty());
    EXPECT_TRUE(lint::lint_level(*result.level).problems.empty());
}

} // namespace
} // namespace siren

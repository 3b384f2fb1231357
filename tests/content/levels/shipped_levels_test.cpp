// Every level the game ships loads cleanly and passes the drivability checks.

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

std::filesystem::path levels_folder() {
    const char* source = std::getenv("SIREN_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "assets" / "levels";
}

std::vector<std::filesystem::path> level_files() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(levels_folder(), ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ShippedLevels, TheFolderHoldsSixLevelsOfEachFamily) {
    std::vector<std::string> names;
    for (const auto& file : level_files())
        names.push_back(file.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"bump_01.json", "bump_02.json", "bump_03.json",
                                               "bump_04.json", "bump_05.json", "bump_06.json",
                                               "ramp_01.json", "ramp_02.json", "ramp_03.json",
                                               "ramp_04.json", "ramp_05.json", "ramp_06.json"}));
}

TEST(ShippedLevels, EachLoadsWithoutWarningsAndPassesTheChecks) {
    for (const auto& file : level_files()) {
        SCOPED_TRACE(file.filename().string());
        const LevelParseResult result = load_level(file);
        ASSERT_TRUE(result.ok()) << result.error;
        const LevelData& level = *result.level;
        EXPECT_TRUE(level.warnings.empty()) << level.warnings.front();
        // The file name says the family and the 1-based level number.
        const std::string stem = file.stem().string();
        EXPECT_EQ(stem.substr(0, 4), level_family_name(level.family));
        EXPECT_EQ(std::stoi(stem.substr(5)), level.index + 1);
        const lint::LintReport report = lint::lint_level(level);
        for (const std::string& problem : report.problems)
            ADD_FAILURE() << problem;
    }
}

TEST(ShippedLevels, DifficultyGrowsWithTheIndex) {
    // Within a family, later levels are at least as long, and ramp levels jump farther.
    for (const std::string family : {"ramp", "bump"}) {
        float previous_length = 0.0f;
        float previous_gap = 0.0f;
        for (int n = 1; n <= 6; ++n) {
            const auto result =
                load_level(levels_folder() / (family + "_0" + std::to_string(n) + ".json"));
            ASSERT_TRUE(result.ok()) << result.error;
            const lint::LintReport report = lint::lint_level(*result.level);
            EXPECT_GE(report.line_length, previous_length) << family << " " << n;
            previous_length = report.line_length;
            float longest_gap = 0.0f;
            for (const lint::Jump& jump : report.jumps)
                longest_gap = std::max(longest_gap, jump.gap);
            if (family == "ramp") {
                EXPECT_GE(longest_gap, previous_gap) << "ramp " << n;
            }
            previous_gap = longest_gap;
        }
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

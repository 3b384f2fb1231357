// The settings file as outside input: a byte-order mark, files that are not regular files,
// files full of bad lines, and the key bindings inside.

#include "content/game_settings.h"
#include "platform/core/log.h"
#include "platform/input/input_bindings.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace siren {
namespace {

namespace fs = std::filesystem;

// The process id keeps test processes that run side by side out of each other's files.
fs::path temp_path(const std::string& name) {
    return fs::temp_directory_path() /
           ("siren-settings-" + std::to_string(::getpid()) + "-" + name);
}

TEST(GameSettings, ByteOrderMarkIsNotPartOfTheFirstSection) {
    GameSettings s;
    std::vector<std::string> problems;
    // The three escapes are the UTF-8 byte-order mark. A hex escape takes in all hex digits that
    // follow, so it matters that the next character is a bracket and not a letter from a to f.
    parse_game_settings("\xEF\xBB\xBF[ads]\nfill_rate = 0.25\n", s, problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_FLOAT_EQ(s.ads.fill_rate, 0.25f);
}

// Out of range is clamped to the range (and reported); what is no number at all keeps the default.
TEST(GameSettings, TheAdPaceIsReadAndBadValuesAreReported) {
    GameSettings s;
    std::vector<std::string> problems;
    parse_game_settings("[ads]\ninterstitial_first_seconds = 30\ninterstitial_gap_seconds = 300\n"
                        "interstitial_after_first_finish = false\n",
                        s, problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_FLOAT_EQ(s.ads.interstitial_first_seconds, 30.0f);
    EXPECT_FLOAT_EQ(s.ads.interstitial_gap_seconds, 300.0f);
    // The file says false because the default is true, as the second half shows; a line that was
    // skipped would be noticed.
    EXPECT_FALSE(s.ads.interstitial_after_first_finish);

    GameSettings bad;
    problems.clear();
    parse_game_settings("[ads]\ninterstitial_first_seconds = -1\ninterstitial_gap_seconds = soon\n"
                        "interstitial_after_first_finish = maybe\n",
                        bad, problems);
    // One problem for each line: -1 is clamped to 0, while "soon" and "maybe" can't be read and
    // leave the defaults, 120 and true.
    EXPECT_EQ(problems.size(), 3u);
    EXPECT_FLOAT_EQ(bad.ads.interstitial_first_seconds, 0.0f);
    EXPECT_FLOAT_EQ(bad.ads.interstitial_gap_seconds, 120.0f);
    EXPECT_TRUE(bad.ads.interstitial_after_first_finish);
}

TEST(GameSettings, AnythingButARegularFileIsRefusedAtOnce) {
    const fs::path fifo = temp_path("fifo");
    // mkfifo fails if the name exists, so a leftover is removed first.
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here; the loader has to look at the file type before it waits.
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> problems;
    const GameSettings s = load_game_settings(fifo.string(), problems);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
        << "it waited for a writer";
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("not a regular file"), std::string::npos) << problems[0];
    // A refused file still yields usable settings, namely the defaults.
    EXPECT_FLOAT_EQ(s.ads.fill_rate, GameSettings{}.ads.fill_rate);
    fs::remove(fifo);

    const fs::path folder = temp_path("folder");
    fs::create_directories(folder);
    problems.clear();
    (void)load_game_settings(folder.string(), problems);
    ASSERT_EQ(problems.size(), 1u);
    fs::remove(folder);

    // Most first starts have no settings file, so the defaults are taken without a report.
    problems.clear();
    (void)load_game_settings(temp_path("missing").string(), problems);
    EXPECT_TRUE(problems.empty()) << "a missing file is no problem";
}

TEST(GameSettings, LongListsOfProblemsAreCappedWithACount) {
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "no equals sign here\n";
    GameSettings s;
    std::vector<std::string> problems;
    parse_game_settings(text, s, problems);
    // The extra entry is the closing count: 1000 bad lines less the 20 listed leaves the 980 it
    // names.
    ASSERT_EQ(problems.size(), GameSettings::kMaxProblems + 1);
    EXPECT_EQ(problems.back(), "980 more problems not shown");
}

TEST(InputBindings, LongListsOfBadLinesAreCappedWithACount) {
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += "jump = SPACE\n";
    Log log;
    InputBindings b = InputBindings::defaults();
    // The return value counts all the bad lines, also those past the cap: 500 are returned, 20 are
    // logged, and one last entry speaks for the other 480.
    EXPECT_EQ(b.parse(text, log), 500);
    EXPECT_EQ(log.entries().size(), static_cast<std::size_t>(InputBindings::kMaxWarnings) + 1);
    EXPECT_TRUE(log.contains("480 more problems not shown"));
}

} // namespace
} // namespace siren

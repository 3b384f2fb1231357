// The frame log of performance runs: with the executable's allocation count, every swap line
// carries the count at that swap, so a reader can tell what each frame allocated; without it
// the lines are as they were, for older readers.

#include "app/frame_log.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace siren {
namespace {

long long g_count = 0;
long long fake_count() {
    return g_count;
}

std::vector<std::string> swap_lines(const FrameLog& log) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("siren-frame-log-" + std::to_string(::getpid()) + ".log");
    EXPECT_TRUE(log.save(path.string()));
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("f ", 0) == 0) lines.push_back(line);
    std::filesystem::remove(path);
    return lines;
}

TEST(FrameLog, EverySwapCarriesTheAllocationCountWhenTheExecutableCountsThem) {
    FrameLog counted(16);
    FrameLog::count_allocations_with(&fake_count);
    g_count = 41;
    counted.swap();
    g_count = 41;
    counted.swap();
    g_count = 1000000000000LL;
    counted.swap();
    FrameLog::count_allocations_with(nullptr);
    FrameLog plain(16);
    plain.swap();

    const std::vector<std::string> lines = swap_lines(counted);
    ASSERT_EQ(lines.size(), 3u);
    std::vector<long long> counts;
    for (const std::string& line : lines) {
        std::istringstream words(line.substr(2));
        double time = 0.0;
        long long count = -1;
        words >> time >> count;
        EXPECT_GT(time, 1e9) << line;
        counts.push_back(count);
    }
    EXPECT_EQ(counts, (std::vector<long long>{41, 41, 1000000000000LL}));

    const std::vector<std::string> old = swap_lines(plain);
    ASSERT_EQ(old.size(), 1u);
    std::istringstream words(old[0].substr(2));
    std::string time, extra;
    words >> time >> extra;
    EXPECT_FALSE(time.empty());
    EXPECT_TRUE(extra.empty()) << "no count without a counter: " << old[0];
}

} // namespace
} // namespace siren

#include "platform/core/log.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace siren {
namespace {

TEST(Log, KeepsLevelsAndDropsOldestPastTheLimit) {
    Log log(3);
    log.info("a");
    log.warning("b");
    log.error("c");
    log.info("d");
    ASSERT_EQ(log.entries().size(), 3u);
    EXPECT_FALSE(log.has_line("a"));
    EXPECT_TRUE(log.has_line(LogLevel::Warning, "b"));
    EXPECT_FALSE(log.has_line(LogLevel::Info, "b"));
    EXPECT_TRUE(log.contains("d"));
    int seen = 0;
    log.add_sink([&](LogLevel, std::string_view) { ++seen; });
    log.info("d");
    EXPECT_EQ(seen, 1);
    // The limit of 3 now leaves c, d, d.
    EXPECT_EQ(log.count("d"), 2u);
}

// The history is a ring once full: the newest lines, oldest first, through wraps, a clear and
// a ring that grows again after one.
TEST(Log, TheHistoryKeepsTheNewestLinesInOrderAcrossWrapsAndClears) {
    const auto texts = [](const Log& log) {
        std::vector<std::string> out;
        for (const LogEntry& e : log.entries())
            out.push_back(e.text);
        return out;
    };
    using Lines = std::vector<std::string>;
    Log log(4);
    for (const char* t : {"1", "2", "3", "4", "5", "6"})
        log.info(t);
    EXPECT_EQ(texts(log), (Lines{"3", "4", "5", "6"}));
    EXPECT_EQ(log.entries().front().text, "3");
    EXPECT_EQ(log.entries().back().text, "6");
    log.clear();
    EXPECT_TRUE(log.entries().empty());
    log.warning("a long line that does not fit a short string's own storage");
    log.info("b");
    EXPECT_EQ(texts(log),
              (Lines{"a long line that does not fit a short string's own storage", "b"}));
    EXPECT_TRUE(log.has_line(LogLevel::Warning,
                             "a long line that does not fit a short string's own storage"));
    for (const char* t : {"c", "d", "e"})
        log.info(t);
    EXPECT_EQ(texts(log), (Lines{"b", "c", "d", "e"}));
    // A ring not yet at its limit, wrapped by a clear, grows in order.
    Log growing(6);
    for (const char* t : {"1", "2", "3"})
        growing.info(t);
    growing.clear();
    for (const char* t : {"a", "b", "c", "d", "e"})
        growing.info(t);
    EXPECT_EQ(texts(growing), (Lines{"a", "b", "c", "d", "e"}));
}

} // namespace
} // namespace siren

/*
 * Checks that a bounded log evicts its oldest line, matches lines by text and level, and passes
 * new lines to sinks.
 */
#include "platform/core/log.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace siren

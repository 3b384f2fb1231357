/*
 * Feeds argument lists straight to parse_command_line, without starting the game, and checks the
 * three ways a parse can end: filled fields, a command such as help or prefs dump, or no result
 * with a message in err. Ad flags take one more step, since apply_setting_flags has to lay them
 * over a GameSettings before they show. The help, version and man page texts are held against the
 * settings table and build info they are written from, so a flag whose text drifts from the table
 * fails here.
 */
#include "app/command_line.h"

#include <fstream>
#include <gtest/gtest.h>

namespace siren {
namespace {

TEST(CommandLine, ParsesTheProductsFlags) {
    std::string err;
    auto cl = parse_command_line({"--headless", "--seconds", "5", "--data-dir", "/tmp/x",
                                  "--ad-fill", "0.5", "--ad-latency", "2"},
                                 err);
    // ASSERT, not EXPECT: the lines below dereference cl, which holds nothing after a failed
    // parse.
    ASSERT_TRUE(cl) << err;
    EXPECT_TRUE(cl->headless);
    EXPECT_FLOAT_EQ(*cl->seconds, 5.0f);
    EXPECT_EQ(cl->data_dir, "/tmp/x");
    // The ad flags are the [ads] rows: they land over the settings file's values.
    GameSettings settings;
    // settings starts with its defaults, so 0.5 and 2 can only come from the flags kept in cl.
    apply_setting_flags(*cl, settings);
    EXPECT_FLOAT_EQ(settings.ads.fill_rate, 0.5f);
    EXPECT_FLOAT_EQ(settings.ads.latency_seconds, 2.0f);
    // Assigning to cl drops the first parse whole; no flag carries over from one call to the next.
    cl = parse_command_line({"--quality", "2", "--frame-log", "f.log", "--display-rate", "144"},
                            err);
    ASSERT_TRUE(cl) << err;
    EXPECT_EQ(cl->quality, 2);
    EXPECT_EQ(cl->frame_log, "f.log");
    EXPECT_EQ(cl->display_rate, 144);
    cl = parse_command_line({"prefs", "dump", "--data-dir", "d"}, err);
    ASSERT_TRUE(cl);
    EXPECT_EQ(cl->command, Command::PrefsDump);
}

TEST(CommandLine, HelpVersionAndTheManPageAreRowsOfTheTable) {
    std::string err;
    for (const auto& [flag, command] :
         {std::pair{"--help", Command::Help}, std::pair{"-h", Command::Help},
          std::pair{"--version", Command::Version}, std::pair{"--man-page", Command::ManPage}}) {
        const auto cl = parse_command_line({flag}, err);
        ASSERT_TRUE(cl) << flag << ": " << err;
        EXPECT_EQ(cl->command, command) << flag;
    }
    EXPECT_EQ(usage_text(), settings_help_text());
    const std::string version = version_text();
    // The prefix stops at "(commit " because the commit differs from build to build; the check
    // after it only asks that one is present.
    EXPECT_TRUE(
        version.starts_with("siren-stunts " + std::string(build_info().version) + " (commit "))
        << version;
    EXPECT_NE(std::string(build_info().commit), "") << version;
#ifdef SIREN_MAN_PAGE
    // The man page the build installs is the one the table writes for this build.
    std::ifstream in(SIREN_MAN_PAGE);
    // Stops here if the page can't be opened, as an empty string would otherwise fail below as a
    // difference in text.
    ASSERT_TRUE(in) << SIREN_MAN_PAGE;
    const std::string built((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(built, settings_man_page(build_info()));
#endif
}

TEST(CommandLine, RejectsBadInputWithAMessage) {
    // fragment need only occur somewhere in the message, so a row can pin the whole wording or
    // just the flag or range. In {"--headless", "x"} the flag takes no value, so x is read as an
    // option of its own and named as unknown.
    const struct {
        std::vector<std::string> args;
        const char* fragment;
    } cases[] = {
        {{"--seconds"}, "needs a value"},
        {{"--seconds", "abc"}, "--seconds"},
        {{"--seconds", "nan"}, "--seconds"},
        {{"--ad-fill", "1.5"}, "--ad-fill must be a number from 0 to 1, got '1.5'"},
        {{"--ad-latency", "-1"}, "--ad-latency must be a number from 0 to 600"},
        {{"--seed", "-1"}, "--seed must be a whole number from 0"},
        {{"--headless", "x"}, "unknown option 'x'"},
        {{"--bogus"}, "unknown option"},
        {{"prefs"}, "needs a command"},
        {{"prefs", "erase"}, "unknown prefs command"},
        {{"--screenshot", "a.png"}, "--scene"},
        {{"--width", "10"}, "64 to 8192"},
        {{"--quality", "3"}, "0, 1 or 2"},
        {{"--quality", "-1"}, "0, 1 or 2"},
        {{"--display-rate", "0"}, "1 to 1000"},
        {{"--frame-log"}, "needs a value"},
        {{"--levels", "0"}, "--levels"},
        // An empty value is an error for every flag that takes one, never "use the default".
        {{"--data-dir", ""}, "--data-dir needs a value, got an empty one"},
        {{"--script", ""}, "--script needs a value, got an empty one"},
        {{"--headless", "--seconds", ""}, "--seconds needs a value, got an empty one"},
        {{"--seed", ""}, "--seed needs a value, got an empty one"},
        {{"--screenshot", "", "--scene", "Boot"}, "--screenshot needs a value, got an empty one"},
        {{"--screenshot", "a.png", "--scene", ""}, "--scene needs a value, got an empty one"},
        {{"prefs", "dump", "--data-dir", ""}, "--data-dir needs a value, got an empty one"},
        {{"--ad-fill", ""}, "--ad-fill needs a value, got an empty one"},
    };
    for (const auto& c : cases) {
        // A fresh err for each row, so a message left by the row before can't satisfy this one.
        std::string err;
        EXPECT_FALSE(parse_command_line(c.args, err));
        EXPECT_NE(err.find(c.fragment), std::string::npos) << err;
    }
}

} // namespace
} // namespace siren

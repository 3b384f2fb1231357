/*
 * Checks which links may be opened and how they are handed to an external opener program. With
 * default settings links are only recorded. The two spawning tests write a small shell script to a
 * temporary directory and use it as the opener, then poll with a time limit, because the script
 * runs in its own process.
 */
#include "platform/system/system_services.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace siren {
namespace {

TEST(SystemServices, OnlyWebAndStoreLinksAreOpenable) {
    struct Case {
        const char* url;
        bool ok;
    };
    // An allowed prefix is not enough: a link with nothing after it, or with a space or newline
    // inside, is refused, and so is one with a dash in front.
    const Case cases[] = {
        {"https://example.com/page?a=1&b=2", true},
        {"http://example.com", true},
        {"market://details?id=com.example.game", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"-https://example.com", false},
        {"https://example.com/a b", false},
        {"https://example.com/$(reboot)", true}, // harmless: never reaches a shell
        {"https://example.com/\n--flag", false},
        {"", false},
        {"ftp://example.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemServices::is_openable(c.url), c.ok) << c.url;
    // Well formed but 3008 characters long, so it is the length that gets it refused.
    EXPECT_FALSE(SystemServices::is_openable("https://" + std::string(3000, 'a')));
}

TEST(SystemServices, RecordsLinksHeadlessAndRefusesOthersWithALogLine) {
    Log log;
    SystemServices sys(log);
    EXPECT_TRUE(sys.open_url("https://example.com"));
    EXPECT_FALSE(sys.open_url("file:///etc/passwd"));
    // The refused link leaves no entry in the list, only a line in the log.
    ASSERT_EQ(sys.opened_urls().size(), 1u);
    EXPECT_EQ(sys.opened_urls()[0], "https://example.com");
    EXPECT_TRUE(log.contains("Refused to open link 'file:///etc/passwd'"));
}

TEST(SystemServices, SpawnsTheOpenerWithTheLinkAsItsOnlyArgument) {
    // The process id keeps test runs at the same time out of each other's directory.
    const auto dir =
        std::filesystem::temp_directory_path() / ("siren-open-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto out = dir / "argv.txt";
    const auto opener = dir / "xdg-open";
    {
        // The inner scope closes the script before it is run. The script writes to a .tmp file and
        // renames it, so the polling loop never finds a half-written argv.txt.
        std::ofstream f(opener);
        f << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << ".tmp'\nmv '"
          << out.string() << ".tmp' '" << out.string() << "'\n";
    }
    ::chmod(opener.c_str(), 0755);
    Log log;
    SystemServices sys(log, SystemSettings{.record_only = false, .opener = opener.string()});
    // Quotes, a semicolon, $(...) and backticks all mean something to a shell, so the text would
    // arrive changed if one interpreted it.
    const std::string url = "https://example.com/x?q='\";$(touch${IFS}/tmp/pwned)&r=`id`";
    ASSERT_TRUE(sys.open_url(url));
    // Waits at most about 2 s. If the file never appears, both strings stay empty and the checks
    // below fail.
    for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::string argc_line, arg1;
    std::getline(in, argc_line);
    std::getline(in, arg1);
    EXPECT_EQ(argc_line, "1");
    EXPECT_EQ(arg1, url); // byte for byte, no shell in between
    std::filesystem::remove_all(dir);
}

TEST(SystemServices, AnOpenerThatFailsIsLoggedAndTheGameGoesOn) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("siren-noopen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto opener = dir / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nexit 4\n"; // what xdg-open does for an unknown scheme
    ::chmod(opener.c_str(), 0755);
    Log log;
    SystemServices sys(log, SystemSettings{.record_only = false, .opener = opener.string()});
    // True means only that the opener was started; its exit status comes later.
    ASSERT_TRUE(sys.open_url("market://details?id=com.example.game"));
    for (int i = 0; i < 300 && !log.contains("was not opened"); ++i) {
        // No Engine runs here, so the test calls the frame hook itself to let the service notice
        // that the opener has exited.
        sys.on_end_of_frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(log.contains(
        "The link 'market://details?id=com.example.game' was not opened: '" + opener.string() +
        "' exited with status 4 (no handler for market: links on this machine?)"));
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace siren

#include "platform/input/gamepad_mappings.h"

#include <SDL.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

// libdbus, which SDL starts under a desktop session (xvfb-run gives one), keeps a buffer for the
// life of the process: a known one, suppressed as in the window tests; any other leak reports.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace siren {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPadOne = "0300000034120000cdab000001000000";
constexpr const char* kPadTwo = "0300000034120000cdab000002000000";

std::string mapping(const char* guid, const char* name) {
    return std::string(guid) + "," + name +
           ",a:b0,b:b1,x:b2,y:b3,leftx:a0,lefty:a1,platform:Linux,";
}

// SDL's game-controller subsystem, started as the window starts it; stopping it forgets every
// mapping, so each test starts from SDL's own list.
struct GamepadMappings : ::testing::Test {
    fs::path dir =
        fs::path(testing::TempDir()) /
        ("pads_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    Log log;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            GTEST_SKIP() << "no game-controller subsystem: " << SDL_GetError();
    }
    void TearDown() override {
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        fs::remove_all(dir);
    }
    fs::path folder(const std::string& name, const std::string& text) {
        const fs::path f = dir / name;
        fs::create_directories(f);
        std::ofstream(f / kGamepadMappingFile, std::ios::binary) << text;
        return f;
    }
    static std::string name_of(const char* guid) {
        char* m = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid));
        const std::string text = m ? m : "";
        SDL_free(m);
        return text;
    }
};

TEST_F(GamepadMappings, EachFolderIsReadInOrderAndALaterMappingOfAPadWins) {
    const fs::path empty = dir / "no_file";
    fs::create_directories(empty);
    const fs::path data =
        folder("data", "# two pads\n" + mapping(kPadOne, "Pad One") + "\n" + "not a mapping\n" +
                           mapping(kPadTwo, "Pad Two") + "\n");
    const fs::path config = folder("config", mapping(kPadOne, "Pad One Remapped") + "\n");
    EXPECT_EQ(add_gamepad_mappings({empty, data, config}, log), 2);
    EXPECT_TRUE(log.has_line(LogLevel::Info, "Gamepad mappings: 2 read from " +
                                                 (data / kGamepadMappingFile).string()));
    // A replaced mapping is not a new one.
    EXPECT_TRUE(log.has_line(LogLevel::Info, "Gamepad mappings: 0 read from " +
                                                 (config / kGamepadMappingFile).string()));
    EXPECT_FALSE(log.contains("no_file")); // a folder without the file says nothing
    EXPECT_NE(name_of(kPadOne).find("Pad One Remapped"), std::string::npos) << name_of(kPadOne);
    EXPECT_NE(name_of(kPadTwo).find("Pad Two"), std::string::npos) << name_of(kPadTwo);
}

TEST_F(GamepadMappings, AFileTooLargeOrNotRegularIsSkippedWithALogLine) {
    const fs::path big = folder("big", std::string(kMaxGamepadMappingBytes + 1, '#'));
    const fs::path fifo = dir / "fifo";
    fs::create_directories(fifo);
    ASSERT_EQ(mkfifo((fifo / kGamepadMappingFile).c_str(), 0600), 0);
    const fs::path good = folder("good", mapping(kPadTwo, "Pad Two") + "\n");
    // The FIFO is never opened for reading: nothing waits on it.
    EXPECT_EQ(add_gamepad_mappings({big, fifo, good}, log), 1);
    EXPECT_TRUE(log.contains((big / kGamepadMappingFile).string() + ": larger than"));
    EXPECT_TRUE(log.contains((fifo / kGamepadMappingFile).string() + ": not a regular file"));
    EXPECT_TRUE(log.contains("1 read from"));
}

TEST_F(GamepadMappings, NothingIsReadWithoutTheSubsystem) {
    const fs::path data = folder("data", mapping(kPadOne, "Pad One") + "\n");
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    EXPECT_EQ(add_gamepad_mappings({data}, log), 0);
    EXPECT_TRUE(log.entries().empty());
}

} // namespace
} // namespace siren

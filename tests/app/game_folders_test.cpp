// Where the game keeps its files: the XDG folders as a table of environments, --data-dir, the
// one-time move of an older data folder's settings.ini, files written only where none is, and
// the pictures folder asked of a program without a shell.

#include "app/game_folders.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace siren {
namespace {

namespace fs = std::filesystem;

EnvironmentLookup env_of(const std::map<std::string, std::string>& vars) {
    return [vars](const char* name) -> const char* {
        const auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

TEST(GameFolders, TheXdgFoldersUnsetRelativeAndDataDir) {
    const struct {
        std::map<std::string, std::string> env;
        std::string data_dir;
        const char *data, *config, *state;
        bool one_folder;
    } cases[] = {
        {{{"HOME", "/home/p"}},
         "",
         "/home/p/.local/share/siren-stunts",
         "/home/p/.config/siren-stunts",
         "/home/p/.local/state/siren-stunts",
         false},
        {{{"HOME", "/home/p"},
          {"XDG_DATA_HOME", "/d"},
          {"XDG_CONFIG_HOME", "/c"},
          {"XDG_STATE_HOME", "/s"}},
         "",
         "/d/siren-stunts",
         "/c/siren-stunts",
         "/s/siren-stunts",
         false},
        // Relative and empty values are ignored, as the XDG rules say.
        {{{"HOME", "/home/p"},
          {"XDG_DATA_HOME", "rel/data"},
          {"XDG_CONFIG_HOME", ""},
          {"XDG_STATE_HOME", "./state"}},
         "",
         "/home/p/.local/share/siren-stunts",
         "/home/p/.config/siren-stunts",
         "/home/p/.local/state/siren-stunts",
         false},
        // --data-dir keeps everything in one folder, whatever the environment.
        {{{"HOME", "/home/p"}, {"XDG_CONFIG_HOME", "/c"}},
         "/tmp/run",
         "/tmp/run",
         "/tmp/run",
         "/tmp/run",
         true},
        {{}, "rel", "rel", "rel", "rel", true},
        // No home and no XDG: one folder beside where the game started, as before.
        {{{"HOME", ""}}, "", ".siren-stunts", ".siren-stunts", ".siren-stunts", true},
        {{{"XDG_CONFIG_HOME", "/c"}},
         "",
         ".siren-stunts",
         "/c/siren-stunts",
         ".siren-stunts",
         false},
    };
    for (const auto& c : cases) {
        const GameFolders f = resolve_game_folders(c.data_dir, env_of(c.env));
        SCOPED_TRACE(c.data);
        EXPECT_EQ(f.data, fs::path(c.data));
        EXPECT_EQ(f.config, fs::path(c.config));
        EXPECT_EQ(f.state, fs::path(c.state));
        EXPECT_EQ(f.one_folder, c.one_folder);
        if (c.one_folder) {
            EXPECT_EQ(screenshot_folder(f), f.data / "screenshots");
        }
    }
}

class FolderFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("siren-folders-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "data");
        folders =
            GameFolders{.data = root / "data", .config = root / "config", .state = root / "state"};
    }
    void TearDown() override { fs::remove_all(root); }
    static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path root;
    GameFolders folders;
};

TEST_F(FolderFiles, AnOldSettingsFileMovesOnceAndNeverOverAnother) {
    write(folders.data / "settings.ini", "[ads]\nfill_rate = 0.5\n");
    std::string error;
    const std::string line = move_old_settings(folders, error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_NE(line.find("settings.ini moved from"), std::string::npos) << line;
    EXPECT_FALSE(fs::exists(folders.data / "settings.ini"));
    EXPECT_EQ(read(folders.config / "settings.ini"), "[ads]\nfill_rate = 0.5\n");
    EXPECT_TRUE(move_old_settings(folders, error).empty()) << "nothing left to move";

    // A file in the config folder wins: the old one stays where it is, untouched.
    write(folders.data / "settings.ini", "old\n");
    EXPECT_TRUE(move_old_settings(folders, error).empty());
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(read(folders.data / "settings.ini"), "old\n");
    EXPECT_EQ(read(folders.config / "settings.ini"), "[ads]\nfill_rate = 0.5\n");

    // One folder (--data-dir): nothing moves.
    const GameFolders one{
        .data = folders.data, .config = folders.data, .state = folders.data, .one_folder = true};
    EXPECT_TRUE(move_old_settings(one, error).empty());
    EXPECT_TRUE(fs::exists(folders.data / "settings.ini"));
}

TEST_F(FolderFiles, ANewFileIsWrittenOnlyWhereThereIsNone) {
    const fs::path file = folders.data / "settings.ini";
    bool written = false;
    std::string error;
    ASSERT_TRUE(write_new_file(file, "first\n", written, error)) << error;
    EXPECT_TRUE(written);
    EXPECT_EQ(read(file), "first\n");
    ASSERT_TRUE(write_new_file(file, "second\n", written, error)) << error;
    EXPECT_FALSE(written);
    EXPECT_EQ(read(file), "first\n");
    // A link named like the file is never written through.
    const fs::path target = root / "elsewhere";
    fs::create_symlink(target, folders.data / "linked.ini");
    ASSERT_TRUE(write_new_file(folders.data / "linked.ini", "x\n", written, error));
    EXPECT_FALSE(written);
    EXPECT_FALSE(fs::exists(target));
    // No stray temporary files.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folders.data))
        ++files;
    EXPECT_EQ(files, 2);
    // A folder that cannot be written says so.
    EXPECT_FALSE(write_new_file(root / "missing" / "settings.ini", "x\n", written, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

TEST(GameFolders, AProgramsAnswerIsReadWithoutAShell) {
    // The argument reaches the program as one word: no shell splits or expands it.
    EXPECT_EQ(first_output_line("printf", {"%s|", "a b; echo $HOME"}), "a b; echo $HOME|");
    EXPECT_EQ(first_output_line("echo", {"one"}), "one");
    EXPECT_EQ(first_output_line("false", {}), "") << "a failing program answers nothing";
    EXPECT_EQ(first_output_line("siren-no-such-program", {"PICTURES"}), "");
    EXPECT_EQ(first_output_line("sleep", {"30"}), "") << "one that never answers is ended";
}

} // namespace
} // namespace siren

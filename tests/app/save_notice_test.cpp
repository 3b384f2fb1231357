// What the player sees when the saved game cannot be written, and a level whose file was
// refused.

#include "game_fixture.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace siren {
namespace {

using testkit::HeadlessGame;
namespace fs = std::filesystem;

// Runs the headless game twice against damaged data and checks what its screens say. The first
// test plays an ordinary session as the control, then marks a saved game as newer than the game
// and expects it to be loaded, shown and left unwritten. The second breaks one level file in a
// copy of the levels and expects only that level's cell to change. Both prepare their files before
// the game is built, since it reads them as it starts and runs.
TEST(SaveNotice, TheMenuSaysWhyProgressCannotBeSaved) {
    {
        HeadlessGame fine("notice-fine");
        fine.app->boot();
        auto r = fine.run("wait 3.5\nexpect-scene DemoGlobalMap\nexpect-active "
                          "MenuCanvas/SaveNotice/Bar false\n");
        EXPECT_TRUE(r.ok) << r.message;
    }
    // A saved game from a newer version of the game: played, never written, and said so.
    testkit::TempFolder folder("notice-newer");
    const fs::path dir = folder.path() / "data";
    {
        // No save() is called, so the values must be in the file once the store is destroyed at
        // the end of this block, before SQLite opens the same file directly.
        Log log;
        PrefStore store = PrefStore::open(dir, log);
        store.set_int("money", 4321);
        store.set_int("FirstRun", 4);
        store.set_int("GDPR", 1);
    }
    sqlite3* db = nullptr;
    sqlite3_open((dir / "prefs.sqlite3").c_str(), &db);
    // user_version is an integer SQLite keeps in the database header for the application's own
    // use; raising it leaves the stored money readable, hence the 4321 expected below.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    CommandLine cl;
    cl.headless = true;
    cl.data_dir = dir.string();
    auto app = std::make_unique<GameApp>(cl);
    Engine& e = app->engine();
    ScriptHooks hooks = make_game_hooks(e, [&e](float dt) { e.step(dt); });
    std::ostringstream out;
    app->boot();
    const auto r = run_script(
        "wait 3.5\n"
        "expect-text MenuCanvas/MoneyPanel/MoneyText 4321\n"
        "expect-active MenuCanvas/SaveNotice/Bar true\n"
        "expect-text MenuCanvas/SaveNotice/Bar/Text progress cannot be saved: the saved game "
        "comes from a newer version of the game\n",
        e, app->store(), hooks, out);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_FALSE(app->store().save());
    // The reference e and the step lambda in hooks point into the app, so neither may be used
    // after this.
    app.reset();
}

TEST(LevelGrid, ARefusedLevelShowsAsUnavailableAndTheOthersKeepTheirNumbers) {
    const char* source = std::getenv("SIREN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    testkit::TempFolder assets_folder("assets");
    const fs::path assets = assets_folder.path();
    fs::create_directories(assets / "levels");
    fs::copy(fs::path(source) / "assets" / "levels", assets / "levels",
             fs::copy_options::recursive);
    // The temporary stream closes at the end of this statement, so the broken text is on disk
    // before the game starts.
    std::ofstream(assets / "levels" / "city" / "ramp_02.json", std::ios::trunc) << "not json";
    ::setenv("SIREN_ASSETS", assets.c_str(), 1);
    {
        // The inner block destroys the game before SIREN_ASSETS is unset and the copied folder
        // goes.
        HeadlessGame game("grid");
        game.app->boot();
        // Cells count from 0, so the refused second level is #1, and #2 must still read LEVEL 3
        // rather than move up to LEVEL 2.
        const auto r = game.run("wait 3.5\n"
                                "click MenuCanvas/TOSPanel/Accept\n"
                                "set-pref 0_level_locked_1 int 1\n"
                                "set-pref 0_level_locked_2 int 1\n"
                                "click MenuCanvas/GarageScreen/Play\n"
                                "click MenuCanvas/LevelPanel/Ramps\n"
                                "frames 2\n"
                                "expect-text MenuCanvas/LevelPanel/LevelsGrid/#0/Text LEVEL 1\n"
                                "expect-text MenuCanvas/LevelPanel/LevelsGrid/#1/Text UNAVAILABLE\n"
                                "expect-text MenuCanvas/LevelPanel/LevelsGrid/#2/Text LEVEL 3\n");
        EXPECT_TRUE(r.ok) << r.message;
        std::string why;
        GameObject* cell = game.find("MenuCanvas/LevelPanel/LevelsGrid/#1");
        ASSERT_NE(cell, nullptr);
        EXPECT_FALSE(click_through_ui(
            game.engine(), *cell, [&] { game.engine().step(1.0f / 60.0f); }, why));
        // Checking the reason keeps a click that failed for some other cause from passing.
        EXPECT_NE(why.find("not interactable"), std::string::npos) << why;
        EXPECT_TRUE(game.engine().log().contains("(level 2 is unavailable)"));
    }
    ::unsetenv("SIREN_ASSETS");
}

} // namespace
} // namespace siren

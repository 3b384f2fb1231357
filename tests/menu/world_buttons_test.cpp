/*
 * Drives the menu scene by pressing its buttons and compares the level, map and highway panels
 * with what the preference store holds. A test writes star counts or scores into the store, calls
 * open_menu to load the boot and menu scenes, then open_levels to reach the level panel. The store
 * belongs to the fixture and outlives a scene load, so a test can change progress and open the
 * menu again to see the new locks.
 */
#include "content/levels/world_table.h"
#include "menu/level_cell.h"
#include "menu/level_selection.h"
#include "menu/menu_fixture.h"
#include "menu/menu_total_stars.h"
#include "menu/traffic_mode_controller.h"
#include "menu/unlock_maps.h"
#include "platform/loader/scene_loader.h"
#include "progress/career_manager.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

const std::string kPanel = "MenuCanvas/LevelPanel/";

struct Worlds : testkit::MenuScene {
    // Goes through the static Instance, so tests call open_menu before using this or levels().
    CareerManager& career() { return *CareerManager::Instance; }
    int levels() { return career().GetWorldLevelsNumber(0); }
    // Needs open_menu first. The terms panel is accepted only if it is showing, so the helper also
    // works on a second opening within one test.
    void open_levels() {
        if (active("MenuCanvas/TOSPanel")) press("MenuCanvas/TOSPanel/Accept");
        press(testkit::kGarage + "Play");
    }
    std::vector<LevelCell*> cells() {
        std::vector<LevelCell*> out;
        engine.find_objects_of_type(out);
        return out;
    }
};

TEST_F(Worlds, AFreshStoreShowsNoStarsAndLocksTheWorldsWithAThreshold) {
    open_menu();
    open_levels();
    // Three stars per level: a world of 20 levels would read "0/60".
    const std::string total = "0/" + std::to_string(levels() * 3);
    EXPECT_EQ(text(kPanel + "World1/Stars/Count"), total);
    EXPECT_FALSE(active(kPanel + "World1/Lock"));
    EXPECT_TRUE(active(kPanel + "World2/Lock"));
    EXPECT_EQ(text(kPanel + "World2/Lock/UnlockText"), "UNLOCK: 0/30");
    EXPECT_EQ(text(kPanel + "World3/Lock/UnlockText"), "UNLOCK: 0/60");
    EXPECT_FALSE(object(kPanel + "World2").get<ui::Button>()->interactable());
    // Counting the stars leaves the current world alone: the grid opens on the first world.
    EXPECT_EQ(career().CurrentWorldId, 0);
    EXPECT_TRUE(active(kPanel + "World1/SelectedFrame"));
}

TEST_F(Worlds, ThirtyStarsOpenTheSecondWorldAndItsClickMakesItCurrent) {
    open_menu();
    const int n = levels();
    // The running total carries over between the loops. With at least nine levels, city levels 0
    // to 8 give 27 and desert level 0 brings it to 30. A shorter world stops the first loop early
    // and the second makes up the rest; the assertion catches worlds too short to reach 30.
    int total = 0;
    // 27 stars in the first world and 3 in the second, so the second world's grid has stars.
    for (int l = 0; l < n && total < 27; ++l, total += 3)
        store.set_int("city_level_stars_" + std::to_string(l), 3);
    for (int l = 0; l < n && total < 30; ++l, total += 3)
        store.set_int("desert_level_stars_" + std::to_string(l), 3);
    ASSERT_EQ(total, 30);
    // The first opening was needed to ask the career for its level count. This one loads the
    // scenes again now that the stars are in the store.
    open_menu();
    open_levels();
    EXPECT_FALSE(active(kPanel + "World2/Lock"));
    // The count is summed over worlds: 27 city stars plus 3 desert stars.
    EXPECT_EQ(text(kPanel + "World3/Lock/UnlockText"), "UNLOCK: 30/60");
    press(kPanel + "World2");
    EXPECT_EQ(career().CurrentWorldId, 1);
    frames(1);
    EXPECT_TRUE(active(kPanel + "World2/SelectedFrame"));
    EXPECT_FALSE(active(kPanel + "World1/SelectedFrame"));
    // The grid shows the second world's stars.
    auto* first = engine.find(kPanel + "LevelsGrid")
                      ->transform()
                      .children()[0]
                      ->game_object()
                      .get<LevelCell>();
    EXPECT_EQ(first->star_icons[0]->color, LevelCell::kEarnedStar);
}

TEST_F(Worlds, TheFamilyAndWorldChosenAreShownAndOnlyShippedLevelsAreOffered) {
    open_menu();
    open_levels();
    press(kPanel + "Bumps");
    EXPECT_TRUE(active(kPanel + "Bumps/SelectedFrame"));
    EXPECT_FALSE(active(kPanel + "Ramps/SelectedFrame"));
    auto& grid = *engine.find_object_of_type<LevelSelection>();
    EXPECT_EQ(grid.totalLevels, levels());
    // Page to the end: never a cell past the last shipped level.
    for (int page = 0; page < 10; ++page)
        if (active(kPanel + "Next")) press(kPanel + "Next");
    frames(1);
    for (LevelCell* c : cells())
        EXPECT_LT(c->level_index(), levels());
    // The loop presses Next at most ten times, so this also fails if paging needs more than that.
    EXPECT_FALSE(active(kPanel + "Next"));
}

TEST_F(Worlds, StarsAreDrawnAsStars) {
    // Two stars on level 0 should colour icons 0 and 1 as earned and leave icon 2 as missing.
    store.set_int("city_level_stars_0", 2);
    open_menu();
    open_levels();
    press(kPanel + "Ramps");
    frames(1);
    auto* first = engine.find(kPanel + "LevelsGrid")
                      ->transform()
                      .children()[0]
                      ->game_object()
                      .get<LevelCell>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->star_icons[0]->text, "\u2605");
    EXPECT_EQ(first->star_icons[0]->color, LevelCell::kEarnedStar);
    EXPECT_EQ(first->star_icons[1]->color, LevelCell::kEarnedStar);
    EXPECT_EQ(first->star_icons[2]->color, LevelCell::kMissingStar);
}

TEST_F(Worlds, TheMapPanelShowsLocksAndScoresAndTheCityOpensAtFortyFiveStars) {
    open_menu();
    open_levels();
    press(kPanel + "FreeRoam");
    const std::string maps = "MenuCanvas/MapPanel/Panel/";
    EXPECT_TRUE(active(maps + "City/Lock"));
    EXPECT_FALSE(object(maps + "City").get<ui::Button>()->interactable());
    EXPECT_EQ(text(maps + "WinterScore"), "Best score: 0");
    EXPECT_EQ(text(maps + "CityScore"), "Best score: 0");
    EXPECT_EQ(store.get_int("city_map"), 0);

    // Five levels in each of three worlds at three stars each: 5 * 3 * 3 = 45, exactly the
    // threshold.
    for (int l = 0; l < 5; ++l)
        for (const char* w : {"city", "desert", "snow"})
            store.set_int(std::string(w) + "_level_stars_" + std::to_string(l), 3);
    // The winter map's best score is read from this key.
    store.set_int("WinterScene", 4321);
    open_menu();
    open_levels();
    press(kPanel + "FreeRoam");
    EXPECT_EQ(store.get_int("city_map"), 1);
    EXPECT_FALSE(active(maps + "City/Lock"));
    EXPECT_EQ(text(maps + "WinterScore"), "Best score: 4321");
}

// The thresholds are the world table's: another table, other locks.
TEST_F(Worlds, TheThresholdsAreTheWorldTables) {
    // The world table is global state that outlives the test. Putting it back in a destructor also
    // covers an early return from a failed assertion and the exception object() throws for a
    // missing path.
    struct Restore {
        WorldTable shipped;
        ~Restore() { world_table::use(shipped); }
    } restore;
    // The shipped values must be copied before use(table) below, or the destructor would reinstall
    // the test's small thresholds for every later test.
    for (std::size_t i = 0; i < restore.shipped.worlds.size(); ++i)
        restore.shipped.worlds[i] = world_table::worlds()[i];
    restore.shipped.city_map_stars = world_table::city_map_stars();
    WorldTable table = restore.shipped;
    table.worlds[1].stars_needed = 6;
    table.worlds[2].stars_needed = 12;
    table.city_map_stars = 9;
    world_table::use(table);
    // Two levels give 6 stars: exactly enough for the second world, half of the third world's 12,
    // and short of the city map's 9.
    for (int l = 0; l < 2; ++l)
        store.set_int("city_level_stars_" + std::to_string(l), 3);
    open_menu();
    open_levels();
    EXPECT_FALSE(active(kPanel + "World2/Lock"));
    EXPECT_EQ(text(kPanel + "World3/Lock/UnlockText"), "UNLOCK: 6/12");
    press(kPanel + "FreeRoam");
    const std::string maps = "MenuCanvas/MapPanel/Panel/";
    EXPECT_EQ(text(maps + "City/Lock/LockText"), "LOCKED\n9 STARS");
    EXPECT_EQ(store.get_int("city_map"), 0);

    // A third level makes 9 stars, which meets the city map's threshold exactly, so reaching the
    // number is enough.
    store.set_int("city_level_stars_2", 3);
    open_menu();
    open_levels();
    press(kPanel + "FreeRoam");
    EXPECT_EQ(store.get_int("city_map"), 1);
    EXPECT_FALSE(active(maps + "City/Lock"));
}

TEST_F(Worlds, AMapButtonMarksFreeRoamAndOpensItsMap) {
    open_menu();
    open_levels();
    press(kPanel + "FreeRoam");
    // Drops the lines logged while the menu opened, so the loop at the end judges only what the
    // map press and the scene change logged.
    engine.log().clear();
    press("MenuCanvas/MapPanel/Panel/Winter");
    // Sixty frames of 1/60 second give the scene change one second of game time to finish.
    frames(60);
    EXPECT_EQ(store.get_int("FREEROAM"), 1);
    EXPECT_EQ(engine.active_scene_name(), scene_names::kWinter);
    for (const auto& e : engine.log().entries())
        EXPECT_NE(e.level, LogLevel::Error) << e.text;
}

TEST_F(Worlds, HighwayModeAndMaps) {
    open_menu();
    open_levels();
    press(kPanel + "Highway");
    press("MenuCanvas/HighwayPanel/Panel/TwoWay");
    EXPECT_EQ(store.get_int("SelectedModeIndex"), 1);
    // A non-zero car is stored first, so the 0 read back shows that the map press reset the
    // selection.
    store.set_int("SelectedPlayerCarIndex", 5);
    press("MenuCanvas/HighwayPanel/Panel/HighwayNIGHT");
    EXPECT_EQ(store.get_int("SelectedPlayerCarIndex"), 0);
    EXPECT_STREQ(TrafficModeController::highway_scene(2), "HighwayNight");
    EXPECT_STREQ(TrafficModeController::highway_scene(0), "HighwaySunny");
    // An index with no map of its own, such as 7, falls back to the same scene as 0.
    EXPECT_STREQ(TrafficModeController::highway_scene(7), "HighwaySunny");
    EXPECT_STREQ(TrafficModeController::highway_scene(3), "HighwayRainy");
}

} // namespace
} // namespace siren

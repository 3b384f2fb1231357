/*
 * Checks that career progress goes into the preference store under keys built from the current
 * world or the gameplay type, and that the manager outlives a scene change. Each test starts with
 * a fresh store and a Boot scene that creates the manager with three worlds.
 */
#include "progress/career_manager.h"
#include "support/game_context.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

struct CareerTest : ::testing::Test {
    testkit::GameContext game;
    Engine& engine = game.engine;
    PrefStore& store = game.store;
    CareerManager* career = nullptr;

    void SetUp() override {
        engine.register_scene("Boot", [this](Engine& e) {
            career = &e.create_object("Career").add<CareerManager>();
            // The three tables run in parallel and are indexed by world id, so world 1 is "desert"
            // with 20 levels.
            career->WorldsPrefsIds = {"city", "desert", "snow"};
            career->WorldsLevelsNumber = {20, 20, 20};
            career->WorldsSceneName = {"RampsScene", "RampsScene", "RampsScene"};
        });
        engine.register_scene("Level", [](Engine& e) { e.create_object("Level"); });
        engine.load_scene("Boot");
        // After this step the scene builder has run and `career` is set.
        engine.step(0.1f);
    }
};

TEST_F(CareerTest, StarKeysCarryTheWorldAndLockKeysTheGameplayType) {
    ASSERT_EQ(CareerManager::Instance.get(), career);
    EXPECT_EQ(career->GetLevelStars(4), 0); // fresh store
    EXPECT_EQ(career->GetLevelLockedState(4), 0);
    career->SetWorldData(1);
    store.set_int("desert_level_stars_4", 2);
    EXPECT_EQ(career->GetLevelStars(4), 2);

    // Lock keys hold the gameplay type and the level but no world, so a lock applies whichever
    // world is current.
    store.set_int("GameplayType", 1);
    career->SetLevelLockedState(3, 1);
    EXPECT_EQ(store.get_int("1_level_locked_3"), 1);
    EXPECT_EQ(career->GetLevelLockedState(3), 1);
    store.set_int("GameplayType", 0); // read on every call, never cached
    EXPECT_EQ(career->GetLevelLockedState(3), 0);
    // Stars are shared by both gameplay types of a world.
    EXPECT_EQ(career->GetLevelStars(4), 2);
}

TEST_F(CareerTest, SetLevelStarsLogsTheKeyItWrites) {
    career->SetWorldData(2);
    career->SetLevelStars(2, 3);
    EXPECT_EQ(store.get_int("snow_level_stars_2"), 3);
    EXPECT_EQ(engine.log().count("snow_level_stars_2"), 1u);
}

TEST_F(CareerTest, CurrentWorldSurvivesSceneChanges) {
    career->SetWorldData(2);
    // Holding a Ref lets the test ask whether the manager still exists after the scene change.
    Ref<CareerManager> ref = career;
    engine.load_scene("Level");
    engine.step(0.1f);
    ASSERT_TRUE(ref);
    EXPECT_EQ(CareerManager::Instance->CurrentWorldId, 2);
    EXPECT_EQ(CareerManager::Instance->GetWorldSceneName(2), "RampsScene");
    EXPECT_EQ(CareerManager::Instance->GetWorldLevelsNumber(0), 20);
}

TEST_F(CareerTest, AWorldOutsideTheTableReadsEmptyAndWritesNothing) {
    career->SetWorldData(7);
    EXPECT_EQ(career->GetWorldPrefsID(7), "");
    career->SetLevelStars(0, 3);
    // Valid ids are 0 to 2. An empty store shows that neither choosing world 7 nor setting its
    // stars wrote anything.
    EXPECT_EQ(store.size(), 0u);
    EXPECT_TRUE(engine.log().contains("outside the world table"));
}

} // namespace
} // namespace siren

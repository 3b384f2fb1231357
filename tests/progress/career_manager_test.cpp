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

    career->SetWorldData(0); // the first world's lock keys carry no world
    store.set_int("GameplayType", 1);
    career->SetLevelLockedState(3, 1);
    EXPECT_EQ(store.get_int("1_level_locked_3"), 1);
    EXPECT_EQ(career->GetLevelLockedState(3), 1);
    store.set_int("GameplayType", 0); // read on every call, never cached
    EXPECT_EQ(career->GetLevelLockedState(3), 0);
    // Stars are shared by both gameplay types of a world.
    career->SetWorldData(1);
    EXPECT_EQ(career->GetLevelStars(4), 2);
}

// The first world keeps the lock keys of every stored game; the others put their id first.
TEST_F(CareerTest, LockKeysAreTheFirstWorldsAsStoredAndEveryOtherWorldsOwn) {
    const struct {
        int world, type, level;
        const char* key;
    } cases[] = {
        {0, 0, 4, "0_level_locked_4"},        {0, 1, 4, "1_level_locked_4"},
        {1, 0, 4, "desert_0_level_locked_4"}, {1, 1, 19, "desert_1_level_locked_19"},
        {2, 1, 3, "snow_1_level_locked_3"},   {2, 2, 3, "snow_2_level_locked_3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        career->SetWorldData(c.world);
        store.set_int("GameplayType", c.type);
        EXPECT_EQ(career->LockKey(c.level), c.key);
        EXPECT_EQ(career->GetLevelLockedState(c.level), 0);
        career->SetLevelLockedState(c.level, 1);
        EXPECT_EQ(store.get_int(c.key), 1);
        EXPECT_EQ(career->GetLevelLockedState(c.level), 1);
    }
    // Six locks of their own (no world wrote another's key) and GameplayType.
    EXPECT_EQ(store.size(), 7u);
    // A world outside the table has nothing open and stores nothing.
    career->SetWorldData(5);
    career->SetLevelLockedState(2, 1);
    EXPECT_EQ(career->GetLevelLockedState(2), 0);
    EXPECT_EQ(store.size(), 7u);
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

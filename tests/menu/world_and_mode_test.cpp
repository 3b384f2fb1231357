// The world side of choosing where to drive: the world scene's two set-ups by the free-roam
// mark, the selected-car spawner, and the highway choice.

#include "content/police_car.h"
#include "menu/selected_car_spawner.h"
#include "menu/traffic_mode_controller.h"
#include "menu/world_manager.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/rigidbody.h"
#include "race/spawn_level.h"
#include "support/game_context.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

// One stored value of the mark and the set-up it has to pick.
struct WorldManagerCase {
    int stored; // -1: nothing stored
    bool free_roam;
};

class WorldManagerTest : public ::testing::TestWithParam<WorldManagerCase> {};

TEST_P(WorldManagerTest, TheMarkPicksTheSetUpAndItsControls) {
    testkit::GameContext game;
    // For -1 the key is not written at all, so that case covers a store without the mark, not a
    // stored negative number.
    if (GetParam().stored >= 0) game.store.set_int("FREEROAM", GetParam().stored);
    WorldManager* manager = nullptr;
    // The lambda runs when the scene is loaded, so manager is null until game.load() below and
    // must not be used before it.
    game.engine.register_scene("WorldTest", [&](Engine& e) {
        manager = &e.create_object("World").add<WorldManager>();
        manager->FreeRoam = &e.create_object("FreeRoam");
        manager->Levels = &e.create_object("Levels");
        manager->UiFreeroam = &e.create_object("UiFreeroam");
        manager->UiDriftLevels = &e.create_object("UiDriftLevels");
    });
    game.load("WorldTest");
    const bool fr = GetParam().free_roam;
    // Two objects follow the mark and two its opposite, so exactly one set-up is active in each
    // case.
    EXPECT_EQ(manager->FreeRoam->active_self(), fr);
    EXPECT_EQ(manager->UiFreeroam->active_self(), fr);
    EXPECT_EQ(manager->Levels->active_self(), !fr);
    EXPECT_EQ(manager->UiDriftLevels->active_self(), !fr);
}

// Free roam needs the value 1 exactly. A plain non-zero check would pass the first three cases and
// fail on 2, which has to give the levels.
INSTANTIATE_TEST_SUITE_P(Marks, WorldManagerTest,
                         ::testing::Values(WorldManagerCase{1, true}, WorldManagerCase{0, false},
                                           WorldManagerCase{-1, false},
                                           WorldManagerCase{2, false}));

// The shipped ramp scene: free roam shows the park with its own car and score run, and no
// level car; a level start from the grid clears the mark and the next load shows the level.
TEST(RampsSceneWorld, FreeRoamShowsTheParkAndALevelStartShowsTheLevelsAgain) {
    testkit::GameContext game;
    game.store.set_int("FREEROAM", 1);
    game.store.set_int("car_selected_index", 2);
    game.load("RampsScene");
    game.engine.step(0.02f);
    Engine& e = game.engine;
    ASSERT_NE(e.find("FreeRoam"), nullptr);
    // A hidden object shows up here as one that find does not return. The assert on FreeRoam above
    // proves first that the lookup works in this scene.
    EXPECT_EQ(e.find("Levels"), nullptr) << "the level set-up is hidden";
    EXPECT_EQ(e.find("ControlsCanvas"), nullptr) << "the level controls are hidden";
    EXPECT_NE(e.find("FreeRoam/StuntPark"), nullptr);
    EXPECT_NE(e.find("FreeRoam/InRaceUI/UiCanvas/EndRun"), nullptr);
    ASSERT_NE(e.find("ScoreController"), nullptr);
    std::vector<CarController*> cars;
    e.find_objects_of_type(cars, true);
    // This has to be an assert, because the next line reads cars[0].
    ASSERT_EQ(cars.size(), 1u) << "only the park's car, none from the level";
    EXPECT_EQ(e.service<CarSceneManager>().active_car(), cars[0]);

    // The second load uses the same store, so the car index is still 2 and only the mark differs
    // between the two halves.
    game.store.set_int("FREEROAM", 0); // what a level start from the grid stores
    game.load("RampsScene");
    game.engine.step(0.02f);
    EXPECT_NE(e.find("Levels"), nullptr);
    EXPECT_NE(e.find("ControlsCanvas"), nullptr);
    EXPECT_EQ(e.find("FreeRoam"), nullptr);
}

// Builds a scene with one spawner. A test must store the selected index before it calls load(),
// and spawner stays null until load() has run the scene's lambda.
struct SpawnerTest : ::testing::Test {
    testkit::GameContext game;
    SelectedCarSpawner* spawner = nullptr;

    void load() {
        game.engine.register_scene("SpawnTest", [this](Engine& e) {
            GameObject& point = e.create_object("SpawnPoint");
            // The point is off the origin and turned by 90 degrees, so a car left at a default
            // pose fails the position and heading checks.
            point.transform().set_position({5.0f, 2.0f, -3.0f});
            point.transform().set_local_euler_angles({0.0f, 90.0f, 0.0f});
            spawner = &e.create_object("Spawner").add<SelectedCarSpawner>();
            spawner->SpawnPoint = &point;
            // The templates are added in index order, so place i in the list is car i of the
            // garage and the valid indices are 0 to 9.
            for (int i = 0; i < 10; ++i)
                spawner->cars.push_back(e.load_template(SpawnLevel::car_template_path(i)));
        });
        game.load("SpawnTest");
    }
};

TEST_F(SpawnerTest, SpawnsTheSelectedCarAtThePointAsThePlayersRunningCar) {
    game.store.set_int("car_selected_index", 6);
    load();
    EXPECT_EQ(spawner->selectedIndex, 6);
    CarController* car = spawner->spawned();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(game.engine.service<CarSceneManager>().active_car(), car);
    EXPECT_TRUE(car->is_engine_running());
    EXPECT_TRUE(car->is_controllable());
    // The mass identifies the car: the running body is compared with the spec of the same index.
    EXPECT_FLOAT_EQ(car->rigidbody()->mass(), police_car_spec(6).mass) << "car 6 of the garage";
    EXPECT_NEAR(car->transform().position().x, 5.0f, 1e-3f);
    EXPECT_NEAR(car->transform().euler_angles().y, 90.0f, 1e-2f);
}

TEST_F(SpawnerTest, AnIndexOutsideTheListSpawnsTheFirstCarAndSaysSo) {
    // The list ends at 9, so 42 has no entry and the spawner has to fall back to index 0, which
    // the mass check below confirms.
    game.store.set_int("car_selected_index", 42);
    load();
    ASSERT_NE(spawner->spawned(), nullptr);
    EXPECT_FLOAT_EQ(spawner->spawned()->rigidbody()->mass(), police_car_spec(0).mass);
    // One matching entry anywhere in the log is enough. The entry's level is not checked, only
    // that its text names the index.
    bool logged = false;
    for (const auto& entry : game.engine.log().entries())
        logged = logged || entry.text.find("no car 42") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(TrafficMode, EachMapIndexLoadsItsHighwayAfterStoringTheCarIndex) {
    // Only 2 and 3 have a highway of their own. 0, 1 and the unknown 7 all lead to the sunny one,
    // so no index is left without a scene.
    const struct {
        int index;
        const char* scene;
    } cases[] = {{2, "HighwayNight"},
                 {0, "HighwaySunny"},
                 {7, "HighwaySunny"},
                 {1, "HighwaySunny"},
                 {3, "HighwayRainy"}};
    for (const auto& c : cases) {
        // Each case gets a fresh context, so neither the stored indices nor the active scene carry
        // over from the case before.
        testkit::GameContext game;
        // Starting from 5 makes the later 0 proof that SelectLevel wrote the key.
        game.store.set_int("SelectedPlayerCarIndex", 5);
        TrafficModeController* mode = nullptr;
        // Small stand-ins: this test is about which scene is asked for.
        for (const char* name : {"HighwaySunny", "HighwayNight", "HighwayRainy"})
            game.engine.register_scene(name, [](Engine& e) { e.create_object("Highway"); });
        game.engine.register_scene("MenuTest", [&](Engine& e) {
            mode = &e.create_object("Mode").add<TrafficModeController>();
        });
        game.load("MenuTest");
        mode->SetMode(1);
        EXPECT_EQ(game.store.get_int("SelectedModeIndex"), 1);
        mode->SelectLevel(c.index);
        // Read before any time is simulated: the index is stored during the call itself, ahead of
        // the scene change.
        EXPECT_EQ(game.store.get_int("SelectedPlayerCarIndex"), 0);
        // The load gets 1.5 simulated seconds to finish. The mode pointer belongs to the menu
        // scene and is not used after this.
        game.simulate(1.5f);
        EXPECT_EQ(game.engine.active_scene_name(), c.scene) << "map " << c.index;
    }
}

} // namespace
} // namespace siren

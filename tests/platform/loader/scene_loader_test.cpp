/*
 * Steps a small engine by hand and checks how SceneLoader goes from one scene to another by way of
 * a loading scene. The fixture starts each test in Menu, with a scene load set to 0.5 seconds, and
 * the tests pass time in 0.1-second steps while watching Progress and the active scene.
 */
#include "platform/loader/scene_loader.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

struct LoaderTest : ::testing::Test {
    Engine engine{EngineSettings{.scene_load_seconds = 0.5f}};
    void SetUp() override {
        SceneLoader::install(engine);
        for (const char* name : {"Menu", "LoadScreen", "Level", "Other"})
            engine.register_scene(
                name, [name](Engine& e) { e.create_object(std::string(name) + "Root"); });
        engine.load_scene("Menu");
        engine.step(0.1f);
    }
};

TEST_F(LoaderTest, ShowsTheLoadingSceneAtOnceThenTheTarget) {
    SceneLoader& loader = engine.service<SceneLoader>();
    EXPECT_EQ(&engine.service<SceneLoader>(), &loader); // one for the whole run
    ASSERT_TRUE(loader.load("Level", false, "LoadScreen"));
    EXPECT_EQ(loader.Progress, 0);
    engine.step(0.1f);
    EXPECT_EQ(engine.active_scene_name(), "LoadScreen");
    int last = loader.Progress;
    bool rose = false;
    // The 5-second bound turns a load that never finishes into a failed check instead of an
    // endless loop.
    while (engine.active_scene_name() == "LoadScreen" && engine.time().unscaled_time < 5.0) {
        engine.step(0.1f);
        EXPECT_GE(loader.Progress, last);
        // The rise must be seen below 100, so a jump straight to 100 does not count.
        rose |= loader.Progress > last && loader.Progress < 100;
        last = loader.Progress;
    }
    EXPECT_TRUE(rose);
    EXPECT_EQ(engine.active_scene_name(), "Level");
    engine.step(0.1f);
    EXPECT_EQ(loader.Progress, 100);
    EXPECT_FALSE(loader.is_loading());
    EXPECT_NE(engine.find("SceneLoader"), nullptr); // it survived both scene changes
}

TEST_F(LoaderTest, ALaterRequestAbandonsTheFirst) {
    SceneLoader& loader = engine.service<SceneLoader>();
    loader.load("Level", false, "LoadScreen");
    // 0.2 seconds is less than the 0.5 of a load, so Level is still pending when Other is
    // requested.
    engine.simulate(0.2f, 0.1f);
    loader.load("Other", false, "LoadScreen");
    EXPECT_EQ(loader.Progress, 0);
    engine.simulate(2.0f, 0.1f);
    EXPECT_EQ(engine.active_scene_name(), "Other");
    EXPECT_EQ(engine.scene_generation(),
              4); // Menu, LoadScreen, LoadScreen again, Other: never Level
}

TEST_F(LoaderTest, ManualActivationWaitsAtNinetyAndUnknownScenesChangeNothing) {
    SceneLoader& loader = engine.service<SceneLoader>();
    EXPECT_FALSE(loader.load("Nowhere", false, "LoadScreen"));
    EXPECT_TRUE(engine.log().contains("Nowhere"));
    loader.load("Level", true, "LoadScreen");
    // Two seconds is well past the 0.5-second load, so 90 is where the loader holds, not a value
    // caught in passing.
    engine.simulate(2.0f, 0.1f);
    EXPECT_EQ(loader.Progress, 90);
    EXPECT_EQ(engine.active_scene_name(), "LoadScreen");
    loader.activate();
    engine.step(0.1f);
    EXPECT_EQ(engine.active_scene_name(), "Level");
}

} // namespace
} // namespace siren

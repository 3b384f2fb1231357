/*
 * Checks what a level shows and spawns from the stored settings, and the timing of the ready and
 * go signs. The level tests write the store first and then call build_scene, because the choice of
 * level and car is made while the scene is built and first stepped. The semaphore tests need no
 * store and run a bare engine, comparing the visibility of three objects at chosen game times.
 */
#include "race/spawn_level.h"
#include "race/start_level.h"
#include "race/start_semaphore.h"
#include "support/game_context.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

// A level scene with both families, a spawn point and the countdown canvas.
struct LevelSceneTest : ::testing::Test {
    testkit::GameContext game;
    Engine& engine = game.engine;
    PrefStore& store = game.store;
    StartLevel* start = nullptr;
    SpawnLevel* spawn = nullptr;
    // Filled by the template callbacks, so it lists the cars really instantiated, in order, and
    // keeps growing if a test builds the scene twice.
    std::vector<std::string> spawned_paths;

    // Call this after setting the store. It overwrites start and spawn, so they refer to the
    // latest scene built.
    void build_scene() {
        for (int i = 1; i <= 10; ++i) {
            // The path function takes a zero-based index while the names count from one: index 0
            // gives PoliceCar1Obstacle and index 9 gives PoliceCar10Obstacle.
            const std::string path = SpawnLevel::car_template_path(i - 1);
            // The path is captured by value because the callback runs after this loop's variable
            // is gone.
            engine.register_template(path, [this, path](GameObject& root) {
                spawned_paths.push_back(path);
                root.set_tag("Player");
            });
        }
        engine.build([&] {
            auto& ramps = engine.create_object("MegaRampParent");
            auto& bumps = engine.create_object("BumpslevelParent");
            start = &engine.create_object("Level").add<StartLevel>();
            start->MegaRampParent = &ramps;
            start->BumpslevelParent = &bumps;
            for (int i = 0; i < 5; ++i) {
                auto& r = engine.create_object("Ramp" + std::to_string(i), &ramps.transform());
                // With all the levels off at the start, an active one must have been switched on
                // by StartLevel. Five per family makes 0 to 4 the valid indices.
                r.set_active(false);
                start->levels.push_back(&r);
                auto& b = engine.create_object("Bump" + std::to_string(i), &bumps.transform());
                b.set_active(false);
                start->Bumpslevels.push_back(&b);
            }
            auto& sp = engine.create_object("SpawnPoint");
            sp.transform().set_position({3, 1, 2});
            spawn = &engine.create_object("Spawner").add<SpawnLevel>();
            spawn->SpawnPoint = &sp;
        });
        engine.step(0.02f);
    }
    // Counts each object's own flag, so a level left on beneath a hidden parent is still counted.
    int active_count(const std::vector<Ref<GameObject>>& list) {
        int n = 0;
        for (auto& o : list)
            n += o->active_self();
        return n;
    }
};

TEST_F(LevelSceneTest, AnyNonZeroGameplayTypeShowsTheBumpLevelAtTheStoredIndex) {
    // The key is built from the raw type, so type 7 reads current_selected_level7 while showing
    // the same family as type 1.
    for (const int type : {1, 7}) {
        store.set_int("GameplayType", type);
        store.set_int("current_selected_level" + std::to_string(type), 3);
        build_scene();
        EXPECT_TRUE(start->BumpslevelParent->active_self());
        EXPECT_FALSE(start->MegaRampParent->active_self());
        EXPECT_TRUE(start->Bumpslevels[3]->active_self());
        EXPECT_EQ(active_count(start->Bumpslevels), 1);
        EXPECT_EQ(active_count(start->levels), 0);
        // The next pass creates a second Level, so the first is removed to keep its StartLevel out
        // of that pass.
        engine.destroy(*engine.find("Level"));
    }
}

TEST_F(LevelSceneTest, FreshStoreShowsTheFirstRampLevelAndCarOne) {
    build_scene();
    EXPECT_TRUE(start->levels[0]->active_self());
    EXPECT_FALSE(start->BumpslevelParent->active_self());
    EXPECT_EQ(spawned_paths, (std::vector<std::string>{"PoliceCar1Obstacle"}));
    ASSERT_TRUE(spawn->car_container);
    // Placed at the spawn point, as its direct child.
    EXPECT_EQ(spawn->car_container->transform().parent(), &spawn->SpawnPoint->transform());
    EXPECT_FLOAT_EQ(spawn->car_container->transform().position().x, 3.0f);
}

TEST_F(LevelSceneTest, OutOfRangeLevelShowsNoneAndCarPathsHaveNoPadding) {
    // Index 20 is well past the five levels: the family's parent is still shown, but none of its
    // children is.
    store.set_int("current_selected_level0", 20);
    store.set_int("car_selected_index", 9);
    build_scene();
    EXPECT_TRUE(start->MegaRampParent->active_self());
    EXPECT_EQ(active_count(start->levels), 0);
    EXPECT_EQ(spawned_paths, (std::vector<std::string>{"PoliceCar10Obstacle"}));
    EXPECT_EQ(SpawnLevel::car_template_path(8), "PoliceCar9Obstacle");
}

TEST_F(LevelSceneTest, MissingCarTemplateSpawnsNothing) {
    // Index 42 asks for PoliceCar43Obstacle, which is not among the ten registered. The container
    // stays empty and the log names the template.
    store.set_int("car_selected_index", 42);
    build_scene();
    EXPECT_FALSE(spawn->car_container);
    EXPECT_TRUE(engine.log().contains("PoliceCar43Obstacle"));
}

struct SemaphoreTest : ::testing::Test {
    Engine engine;
    GameObject *ui = nullptr, *ready = nullptr, *go = nullptr;
    void SetUp() override {
        engine.build([&] {
            auto& canvas = engine.create_object("ControlsCanvas");
            ui = &engine.create_object("UiCanvas", &canvas.transform());
            ready = &engine.create_object("Ready", &canvas.transform());
            go = &engine.create_object("Go", &canvas.transform());
            // The semaphore is given just the canvas and has to reach the three children through
            // it. They are created active, so the "---" expected at 0.1 s means it has hidden them
            // first.
            engine.create_object("Semaphore").add<StartSemaphore>().ControlsCanvas = &canvas;
        });
    }
    // Packs the three flags into one string, ready, go and controls in that order, so a failed
    // comparison shows the whole state.
    std::string state() const {
        return std::string(ready->active_self() ? "R" : "-") + (go->active_self() ? "G" : "-") +
               (ui->active_self() ? "U" : "-");
    }
};

TEST_F(SemaphoreTest, ReadyGoThenControlsOnGameTime) {
    // The countdown starts when the behaviour is enabled, at the end of the build (t = 0).
    const struct {
        float until;
        const char* expected;
    } timeline[] = {{0.1f, "---"}, {0.25f, "R--"}, {1.25f, "RG-"}, {2.25f, "RGU"}};
    for (const auto& step : timeline) {
        // The small margin absorbs rounding in the summed 0.05 s steps and in the float limits,
        // which could otherwise cost one step too many.
        while (engine.time().time + 1e-6 < static_cast<double>(step.until))
            engine.step(0.05f);
        EXPECT_EQ(state(), step.expected) << "at " << step.until;
    }
}

TEST_F(SemaphoreTest, APauseDelaysEveryLaterStep) {
    engine.simulate(0.5f, 0.05f); // "Ready" is up
    engine.set_time_scale(0.0f);
    // Three seconds would be enough to bring up the go sign and the controls if the semaphore
    // counted unscaled time.
    engine.simulate(3.0f, 0.05f);
    EXPECT_EQ(state(), "R--");
    engine.set_time_scale(1.0f);
    engine.simulate(0.65f, 0.05f); // game time 1.15
    EXPECT_EQ(state(), "R--");
    // Game time reaches 1.25 s here, 0.5 + 0.65 + 0.1, the same moment at which the unpaused
    // timeline shows the go sign.
    engine.simulate(0.1f, 0.05f);
    EXPECT_EQ(state(), "RG-");
}

} // namespace
} // namespace siren

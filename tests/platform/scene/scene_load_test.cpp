/*
 * Checks scene loading end to end. Scenes are registered as builder callbacks, a load is requested
 * by name, and stepping the engine carries it out, so each test steps before it looks at the
 * active scene. Covered are replacement with persistent objects, wiring checks, held activation,
 * and loads that must not activate.
 */
#include "platform/core/assert.h"
#include "platform/scene/engine.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

class Marker : public Behaviour {};

void register_scenes(Engine& engine) {
    engine.register_scene("Boot", [](Engine& e) {
        e.create_object("BootThing");
        auto& keeper = e.create_object("Keeper");
        keeper.add<Marker>();
        // Exempts Keeper from the teardown that removes BootThing when Menu replaces Boot.
        e.dont_destroy_on_load(keeper);
    });
    engine.register_scene("Menu", [](Engine& e) { e.create_object("MenuThing"); });
}

TEST(SceneLoad, LoadReplacesTheSceneButKeepsPersistentObjects) {
    Engine engine;
    register_scenes(engine);
    ASSERT_TRUE(engine.load_scene("Boot"));
    engine.step(0.1f);
    EXPECT_EQ(engine.active_scene_name(), "Boot");
    // Held as a Ref because it reads empty once the object is destroyed, where a raw pointer would
    // dangle.
    Ref<GameObject> boot_thing = engine.find("BootThing");
    ASSERT_TRUE(boot_thing);
    engine.load_scene("Menu");
    engine.step(0.1f);
    EXPECT_EQ(engine.active_scene_name(), "Menu");
    EXPECT_FALSE(boot_thing);
    EXPECT_NE(engine.find("Keeper"), nullptr);
    EXPECT_NE(engine.find("MenuThing"), nullptr);
    EXPECT_FALSE(engine.load_scene("Nowhere"));
    EXPECT_TRUE(engine.log().contains("Nowhere"));
}

// Needs a door wired by its scene.
class Lock : public Behaviour {
public:
    Ref<GameObject> door;
    void check_wiring() const override { SIREN_ASSERT(door, "Lock: door is not set"); }
};

TEST(SceneLoad, ASceneThatMustWireFailsAtOnceOnAMissingReference) {
    // Builds a scene callback with or without the door. The inner lambda captures the flag by
    // value because it runs after this call has returned.
    const auto scene = [](bool wire) {
        return [wire](Engine& e) {
            auto& lock = e.create_object("Lock").add<Lock>();
            if (wire) lock.door = e.create_object("Door");
        };
    };
    Engine engine;
    engine.register_scene("Wired", scene(true), Engine::Wiring::Checked);
    engine.register_scene("Stand-in", scene(false)); // a test's partial scene: not checked
    engine.register_scene("Forgot", scene(false), Engine::Wiring::Checked);
    engine.load_scene("Wired");
    engine.step(0.02f);
    engine.load_scene("Stand-in");
    engine.step(0.02f);
    EXPECT_EQ(engine.active_scene_name(), "Stand-in");
    engine.load_scene("Forgot");
    // The request itself returns normally; the wiring check fires inside the step that builds the
    // scene. The death test runs that step in a child process, so the abort does not end the test
    // run.
    EXPECT_DEATH(engine.step(0.02f), "Lock: door is not set");
}

TEST(SceneLoad, HeldActivationReadsExactlyPointNineUntilAllowed) {
    // Loading takes 0.5 s, so the four 0.1 s steps below reach only 0.4 s and progress must still
    // be under 0.9.
    Engine engine(EngineSettings{.scene_load_seconds = 0.5f});
    register_scenes(engine);
    engine.load_scene("Boot");
    engine.step(0.1f);
    auto load = engine.load_scene_async("Menu");
    load->set_allow_scene_activation(false);
    float last = load->progress();
    bool rose = false;
    for (int i = 0; i < 4; ++i) {
        engine.step(0.1f);
        EXPECT_LT(load->progress(), 0.9f);
        // One rise over the four steps is enough; the test does not demand growth in each one.
        rose |= load->progress() > last;
        last = load->progress();
    }
    EXPECT_TRUE(rose);
    engine.simulate(2.0f, 0.1f);
    EXPECT_EQ(load->progress(), 0.9f); // exactly, for callers that compare for equality
    EXPECT_FALSE(load->is_done());
    EXPECT_EQ(engine.active_scene_name(), "Boot");
    load->set_allow_scene_activation(true);
    engine.step(0.1f);
    EXPECT_TRUE(load->is_done());
    EXPECT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(engine.active_scene_name(), "Menu");
    EXPECT_EQ(engine.find("BootThing"), nullptr);
}

TEST(SceneLoad, CancelledAndUnknownLoadsNeverActivate) {
    Engine engine;
    register_scenes(engine);
    engine.load_scene("Boot");
    engine.step(0.1f);
    auto cancelled = engine.load_scene_async("Menu");
    cancelled->cancel();
    auto unknown = engine.load_scene_async("Nowhere");
    EXPECT_TRUE(unknown->failed());
    // Runs well past the request, so a cancelled load that was still pending would have had time
    // to activate.
    engine.simulate(2.0f, 0.1f);
    EXPECT_EQ(engine.active_scene_name(), "Boot");
    EXPECT_FALSE(cancelled->is_done());
}

} // namespace
} // namespace siren

/*
 * Checks that the start-up scene waits three seconds of game time and then loads the DemoGlobalMap
 * scene in the background.
 */
#include "progress/load_controller.h"
#include "support/game_context.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

TEST(LoadController, MenuActivatesNotBeforeThreeSecondsNorBeforeItsLoadReportsPointNine) {
    testkit::GameContext game{{.engine = {.scene_load_seconds = 1.0f}}};
    Engine& engine = game.engine;
    engine.register_scene("Boot", [](Engine& e) { e.create_object("Boot").add<LoadController>(); });
    engine.register_scene("DemoGlobalMap", [](Engine& e) { e.create_object("Menu"); });
    engine.load_scene("Boot");
    const float dt = 0.05f;
    double activated_at = -1.0;
    // At most 200 steps of 0.05 s, or ten seconds, so a load that never finishes ends in a failed
    // check with activated_at still at -1 instead of a hang.
    for (int i = 0; i < 200 && activated_at < 0.0; ++i) {
        engine.step(dt);
        if (engine.active_scene_name() == "DemoGlobalMap") activated_at = engine.time().time;
    }
    // Three seconds of waiting, then one second of background loading.
    EXPECT_GE(activated_at, 4.0 - 1e-6);
    // Three steps of slack cover the frames between the wait, the load and the activation.
    EXPECT_LE(activated_at, 4.0 + 3.0 * static_cast<double>(dt));
    EXPECT_EQ(engine.find("Boot"), nullptr);
}

TEST(LoadController, PausedTimeHoldsTheWait) {
    testkit::GameContext game{{.engine = {.scene_load_seconds = 0.1f}}};
    Engine& engine = game.engine;
    engine.register_scene("Boot", [](Engine& e) { e.create_object("Boot").add<LoadController>(); });
    engine.register_scene("DemoGlobalMap", [](Engine& e) { e.create_object("Menu"); });
    engine.load_scene("Boot");
    engine.set_time_scale(0.0f);
    engine.simulate(10.0f, 0.1f);
    EXPECT_EQ(engine.active_scene_name(), "Boot");
    engine.set_time_scale(1.0f);
    // The ten paused seconds count for nothing, so the wait runs in full here: 3 s plus 0.1 s of
    // loading fits in 3.5 s.
    engine.simulate(3.5f, 0.1f);
    EXPECT_EQ(engine.active_scene_name(), "DemoGlobalMap");
}

} // namespace
} // namespace siren

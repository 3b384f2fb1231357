/*
 * Runs script text against a small real UI to show that `click` acts as a player's click would.
 * The fixture builds a button and a full-size cover, and run() gives the script runner the game's
 * own hooks. A click then goes through the UI to the button's listener, which writes the store
 * that `expect-pref` reads. The tests change the cover or the button between runs, and the store
 * keeps its contents from one run to the next.
 */
#include "app/game_hooks.h"
#include "app/script/script_runner.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "support/game_context.h"

#include <gtest/gtest.h>
#include <sstream>

namespace siren {
namespace {

// A canvas with a button that stores a pref, and a panel that can cover it.
struct ScriptClickTest : ::testing::Test {
    testkit::GameContext game;
    Engine& engine = game.engine;
    PrefStore& store = game.store;
    GameObject* cover = nullptr;
    ui::Button* button = nullptr;
    std::ostringstream out;

    void SetUp() override {
        engine.build([&] {
            auto& canvas = engine.create_object("Canvas");
            canvas.add<ui::Canvas>();
            canvas.add<ui::RectTransform>().set_stretch();
            auto& b = engine.create_object("Save", &canvas.transform());
            b.add<ui::RectTransform>().set_fixed({0.5f, 0.5f}, {200, 80});
            b.add<ui::Image>();
            button = &b.add<ui::Button>();
            // Adds one instead of storing a fixed 1, so a click delivered twice would read 2 and
            // fail the test.
            button->on_click.add_listener(
                [this] { store.set_int("clicked", store.get_int("clicked") + 1); });
            // Created after the button, so as the later sibling it lies on top and takes the click
            // when active.
            cover = &engine.create_object("Cover", &canvas.transform());
            cover->add<ui::RectTransform>().set_stretch();
            cover->add<ui::Image>();
            cover->set_active(false);
        });
    }
    ScriptResult run(const std::string& script) {
        const ScriptHooks hooks = make_game_hooks(engine, [this](float dt) { engine.step(dt); });
        return run_script(script, engine, store, hooks, out);
    }
};

TEST_F(ScriptClickTest, AClickedButtonSetsThePrefTheScriptExpects) {
    const auto r = run("frames 2\nclick Canvas/Save\nexpect-pref clicked 1\n");
    EXPECT_TRUE(r.ok) << r.message;
}

// The missing key matters as much as the message: it shows that the listener did not run despite
// the attempt. The cover is removed before the button is disabled, so the second refusal can only
// come from the button.
TEST_F(ScriptClickTest, CoveredOrNonInteractableButtonsAreNotClicked) {
    cover->set_active(true);
    auto r = run("frames 2\nclick Canvas/Save\n");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("covered by 'Canvas/Cover'"), std::string::npos) << r.message;
    EXPECT_FALSE(store.has_key("clicked"));
    cover->set_active(false);
    button->set_interactable(false);
    r = run("frames 2\nclick Canvas/Save\n");
    EXPECT_NE(r.message.find("not interactable"), std::string::npos) << r.message;
    EXPECT_FALSE(store.has_key("clicked"));
    // Each run counts its lines from 1 again.
    r = run("expect-pref clicked 1\n");
    EXPECT_EQ(r.line, 1);
}

} // namespace
} // namespace siren

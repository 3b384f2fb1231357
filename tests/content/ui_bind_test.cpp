/*
 * Checks that a bound button calls a method of its component, with or without a fixed argument,
 * and what happens once that component is gone. The fixture builds both buttons and the Counter;
 * the test clicks by invoking on_click directly, then destroys the Counter's object and clicks
 * again, which must log one error.
 */
#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "support/game_context.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

class Counter final : public Behaviour {
public:
    int clicks = 0;
    // Starts at -1 so that the bound value 3 can only come from a call.
    int last = -1;
    void Click() { ++clicks; }
    void Pick(int value) { last = value; }
};

struct BindTest : ::testing::Test {
    testkit::GameContext game{{.register_content = false}};
    Counter* counter = nullptr;
    ui::Button* plain = nullptr;
    ui::Button* with_value = nullptr;

    void SetUp() override {
        game.engine.build([&] {
            GameObject& canvas = kit::canvas(game.engine, "Canvas");
            counter = &game.engine.create_object("Counter").add<Counter>();
            plain = &kit::button(canvas, {.name = "Plain"});
            kit::bind(*plain, *counter, &Counter::Click);
            with_value = &kit::button(canvas, {.name = "Third"});
            kit::bind(*with_value, *counter, &Counter::Pick, 3);
        });
    }
};

TEST_F(BindTest, AClickCallsTheHandlerAndAfterItsObjectIsGoneLogsOneLine) {
    plain->on_click.invoke();
    plain->on_click.invoke();
    with_value->on_click.invoke();
    EXPECT_EQ(counter->clicks, 2);
    EXPECT_EQ(counter->last, 3);

    game.engine.destroy(counter->game_object());
    game.engine.step(0.02f);
    const char* line = "Button 'Plain': the object its handler belongs to is gone";
    // Zero before the click proves that the click logs the line, not the destruction.
    EXPECT_EQ(game.engine.log().count(line), 0u);
    plain->on_click.invoke();
    EXPECT_EQ(game.engine.log().count(line), 1u);
    EXPECT_TRUE(game.engine.log().has_line(LogLevel::Error, line));
}

} // namespace
} // namespace siren

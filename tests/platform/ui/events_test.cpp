#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "ui_fixture.h"

#include <string>
#include <vector>

namespace siren::ui {
namespace {

using testkit::UiFixture;

using Events = std::vector<std::string>;

TEST_F(UiFixture, TheTopmostWidgetTakesThePress) {
    // Later siblings draw on top; a higher sort order draws over a canvas made later.
    GameObject& top_canvas = make_canvas("Top", 5);
    GameObject& base = make_canvas("Base", 0);
    Events ev;
    Button& under = make_button("Under", base, {100, 100});
    Button& over = make_button("Over", base, {120, 110});
    Button& above = make_button("Above", top_canvas, {300, 300});
    Button& hidden = make_button("Hidden", base, {300, 300});
    for (Button* b : {&under, &over, &above, &hidden})
        b->on_click.add_listener([&ev, b] { ev.push_back(b->game_object().name()); });
    // A plain picture with no button still blocks what is under it.
    GameObject& blocker = make_rect("Blocker", base, {600, 100}, {200, 200});
    blocker.add<Image>();
    Button& blocked = make_button("Blocked", base, {650, 150});
    blocker.transform().set_sibling_index(blocker.transform().parent()->child_count() - 1);
    blocked.on_click.add_listener([&] { ev.push_back("Blocked"); });
    // A label over a button lets the press through to it.
    GameObject& label = make_rect("Label", base, {900, 100}, {100, 50});
    label.add<Text>().set_text("Go");
    Button& labelled = make_button("Labelled", base, {900, 100});
    label.transform().set_sibling_index(label.transform().parent()->child_count() - 1);
    labelled.on_click.add_listener([&] { ev.push_back("Labelled"); });
    frame();

    click({130, 120}); // both Under and Over
    click({105, 105}); // Under only
    click({310, 310}); // Above covers Hidden
    click({660, 160}); // Blocker covers Blocked
    click({950, 120}); // through the label
    EXPECT_EQ(ev, (Events{"Over", "Under", "Above", "Labelled"}));

    // Once the top canvas goes, its button no longer hides the one below.
    top_canvas.set_active(false);
    frame();
    click({310, 310});
    EXPECT_EQ(ev.back(), "Hidden");
}

TEST_F(UiFixture, ClicksRunListenersInOrderOnlyWhenInteractableAndReleasedOver) {
    GameObject& canvas = make_canvas();
    Button& b = make_button("B", canvas, {0, 0});
    Events ev;
    b.on_pointer_down.add_listener([&] { ev.push_back("down"); });
    b.on_pointer_up.add_listener([&] { ev.push_back("up"); });
    b.on_click.add_listener([&] { ev.push_back("first"); });
    const int second = b.on_click.add_listener([&] { ev.push_back("second"); });
    b.on_click.add_listener([&] { ev.push_back("third"); });
    b.on_click.remove_listener(second);
    frame();

    mouse_down({10, 10});
    EXPECT_TRUE(b.is_pressed());
    EXPECT_EQ(b.state(), SelectionState::Pressed);
    mouse_up({10, 10});
    EXPECT_FALSE(b.is_pressed());
    EXPECT_EQ(ev, (Events{"down", "up", "first", "third"}));

    ev.clear();
    mouse_down({10, 10});
    mouse_up({500, 500}); // dragged off before letting go
    EXPECT_EQ(ev, (Events{"down", "up"}));

    ev.clear();
    b.set_interactable(false);
    EXPECT_EQ(b.state(), SelectionState::Disabled);
    click({10, 10});
    b.submit();
    EXPECT_TRUE(ev.empty());
    const Graphic* g = b.target_graphic.get();
    ASSERT_NE(g, nullptr);
    EXPECT_LT(g->tint().a, 1.0f) << "the disabled tint shows on the button's image";
    EXPECT_EQ(g->color, Color::white()) << "the tint leaves the image's own colour alone";

    // A press and release inside one frame is still a click.
    b.set_interactable(true);
    input.feed_mouse_button(0, true, {10, 10});
    input.feed_mouse_button(0, false, {10, 10});
    frame();
    EXPECT_EQ(ev, (Events{"down", "up", "first", "third"}));
}

TEST(UiEvent, ListenersMayAddAndRemoveListenersWhileTheEventRuns) {
    UiEvent<int> event;
    Events ev;
    int self = 0;
    self = event.add_listener([&](int v) {
        ev.push_back("once " + std::to_string(v));
        event.remove_listener(self);
        event.add_listener([&](int w) { ev.push_back("added " + std::to_string(w)); });
    });
    event.add_listener([&](int v) { ev.push_back("stays " + std::to_string(v)); });
    event.invoke(1);
    event.invoke(2);
    EXPECT_EQ(ev, (Events{"once 1", "stays 1", "stays 2", "added 2"}));
    EXPECT_EQ(event.listener_count(), 2u);
    event.remove_all_listeners();
    event.invoke(3);
    EXPECT_EQ(ev.size(), 4u);
}

TEST_F(UiFixture, FingersHoldTouchButtonsIndependentlyAndClosingAPanelLetsGo) {
    GameObject& canvas = make_canvas();
    GameObject& panel = make_rect("Panel", canvas, {0, 0}, {1280, 720});
    Button& gas = make_button("Gas", panel, {1100, 600});
    Button& left = make_button("Left", panel, {50, 600});
    int gas_ups = 0;
    bool gas_held = false; // what a driving panel holds from the button's press and release
    gas.on_pointer_down.add_listener([&] { gas_held = true; });
    gas.on_pointer_up.add_listener([&] {
        ++gas_ups;
        gas_held = false;
    });
    frame();

    input.feed_touch_down(101, {1150, 620});
    input.feed_touch_down(102, {60, 610});
    frame();
    EXPECT_TRUE(gas.is_pressed());
    EXPECT_TRUE(left.is_pressed());
    EXPECT_TRUE(gas_held);
    // The second finger slides off its button: it still holds it until it lifts.
    input.feed_touch_move(102, {400, 400});
    frame();
    EXPECT_TRUE(left.is_pressed());
    input.feed_touch_up(102, {400, 400});
    frame();
    EXPECT_FALSE(left.is_pressed());
    EXPECT_TRUE(gas.is_pressed());

    panel.set_active(false); // e.g. the pause screen replaces the driving controls
    EXPECT_FALSE(gas.is_pressed());
    EXPECT_EQ(gas_ups, 1);
    EXPECT_FALSE(gas_held);
    input.feed_touch_up(101, {1150, 620});
    frame();
    EXPECT_EQ(gas_ups, 1);
}

TEST_F(UiFixture, SliderReportsDragsAndSetValues) {
    GameObject& canvas = make_canvas();
    GameObject& o = make_rect("Slider", canvas, {100, 100}, {400, 40});
    o.add<Image>();
    GameObject& fill = make_rect("Fill", o, {0, 0}, {0, 0});
    fill.add<Image>();
    Slider& s = o.add<Slider>();
    s.fill_rect = fill.get<RectTransform>();
    s.set_range(-80.0f, 0.0f);
    std::vector<float> seen;
    s.on_value_changed.add_listener([&](float v) { seen.push_back(v); });
    frame();

    mouse_down({100, 120});            // the left end
    input.feed_mouse_move({300, 120}); // the middle
    frame();
    input.feed_mouse_move({900, 120}); // past the right end
    frame();
    mouse_up({900, 120});
    EXPECT_EQ(seen, (std::vector<float>{-80.0f, -40.0f, 0.0f}));
    EXPECT_EQ(s.fill_rect->anchor_max.x, 1.0f);

    seen.clear();
    s.set_value(-20.0f);
    s.set_value(-20.0f); // unchanged: no event
    s.set_value_without_notify(-60.0f);
    s.set_value(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(s.value(), -60.0f);
    EXPECT_NEAR(s.fill_rect->anchor_max.x, 0.25f, 1e-6f);
    s.set_value(-100.0f);
    EXPECT_EQ(seen, (std::vector<float>{-20.0f, -80.0f}));

    // Whole numbers round both drags and set values.
    s.set_range(0.0f, 3.0f);
    s.set_whole_numbers(true);
    s.set_value(1.4f);
    EXPECT_EQ(s.value(), 1.0f);
    mouse_down({100 + 400 * 0.8f, 120});
    mouse_up({100 + 400 * 0.8f, 120});
    EXPECT_EQ(s.value(), 2.0f);
}

TEST_F(UiFixture, TogglesFlipAndGroupsKeepOneOn) {
    GameObject& canvas = make_canvas();
    ToggleGroup& group = canvas.add<ToggleGroup>();
    std::vector<Toggle*> toggles;
    for (int i = 0; i < 3; ++i) {
        GameObject& o = make_rect("T" + std::to_string(i), canvas,
                                  {100.0f * static_cast<float>(i), 0}, {80, 80});
        o.add<Image>();
        GameObject& mark = make_rect("Mark", o, {10, 10}, {20, 20});
        Toggle& t = o.add<Toggle>();
        t.graphic = &mark.add<Image>();
        toggles.push_back(&t);
    }
    Events ev;
    toggles[0]->on_value_changed.add_listener(
        [&](bool on) { ev.push_back(on ? "0 on" : "0 off"); });
    frame();

    click({10, 10});
    EXPECT_TRUE(toggles[0]->is_on());
    EXPECT_TRUE(toggles[0]->graphic->enabled());
    click({10, 10});
    EXPECT_FALSE(toggles[0]->is_on());
    EXPECT_FALSE(toggles[0]->graphic->enabled());
    EXPECT_EQ(ev, (Events{"0 on", "0 off"}));

    for (Toggle* t : toggles)
        t->set_group(&group);
    click({10, 10});
    click({110, 10});
    EXPECT_FALSE(toggles[0]->is_on());
    EXPECT_TRUE(toggles[1]->is_on());
    click({110, 10}); // the one that is on stays on
    EXPECT_TRUE(toggles[1]->is_on());
    EXPECT_EQ(ev, (Events{"0 on", "0 off", "0 on", "0 off"}));
}

TEST_F(UiFixture, ArrowsMoveTheSelectionAndEnterClicks) {
    GameObject& canvas = make_canvas();
    // A  B  C
    //    D
    Events ev;
    std::vector<Button*> b;
    const Vec2 at[4] = {{100, 100}, {300, 100}, {500, 100}, {300, 300}};
    for (int i = 0; i < 4; ++i) {
        const std::string name(1, static_cast<char>('A' + i));
        b.push_back(&make_button(name, canvas, at[i]));
        b.back()->on_click.add_listener([&ev, name] { ev.push_back(name); });
    }
    // A popup over C hides it from navigation.
    GameObject& popup = make_rect("Popup", canvas, {480, 80}, {200, 100});
    popup.add<Image>();
    frame();
    const std::size_t plain_vertices = ui.draw_data().vertex_count;

    key(Key::Down); // nothing selected yet: the top-left button
    EXPECT_EQ(ui.events().selected(), b[0]);
    EXPECT_TRUE(ui.events().selection_visible());
    EXPECT_GT(ui.draw_data().vertex_count, plain_vertices) << "the selection frame is drawn";
    key(Key::Right);
    EXPECT_EQ(ui.events().selected(), b[1]);
    key(Key::Right); // C is under the popup
    EXPECT_EQ(ui.events().selected(), b[1]);
    key(Key::Down);
    EXPECT_EQ(ui.events().selected(), b[3]);
    EXPECT_EQ(b[3]->state(), SelectionState::Selected);
    key(Key::Enter);
    input.feed_gamepad_connected(true);
    input.feed_gamepad_button(GamepadButton::DpadUp, true);
    frame();
    input.feed_gamepad_button(GamepadButton::DpadUp, false);
    input.feed_gamepad_button(GamepadButton::A, true);
    frame();
    EXPECT_EQ(ev, (Events{"D", "B"}));

    // Holding a direction repeats after a delay.
    input.feed_gamepad_button(GamepadButton::A, false);
    key(Key::Left);
    EXPECT_EQ(ui.events().selected(), b[0]);
    popup.set_active(false);
    input.feed_key(Key::Right, true);
    engine.simulate(0.3f);
    EXPECT_EQ(ui.events().selected(), b[1]);
    engine.simulate(0.3f);
    EXPECT_EQ(ui.events().selected(), b[2]);
    input.feed_key(Key::Right, false);

    // A mouse press hides the frame; Enter then does nothing until a key shows it again.
    click({1000, 600});
    EXPECT_FALSE(ui.events().selection_visible());
    key(Key::Enter);
    EXPECT_EQ(ev.size(), 2u);
}

} // namespace
} // namespace siren::ui

#include "platform/ui/ui_bind.h"
#include "ui_fixture.h"

namespace siren::ui {
namespace {

using testkit::UiFixture;

class Picker final : public Behaviour {
public:
    std::string picked;
    int index = -1;
    void Pick(GameObject& what, int i) {
        picked = what.name();
        index = i;
    }
};

TEST_F(UiFixture, ABoundObjectArgumentReachesTheHandlerUntilTheObjectIsGone) {
    GameObject& canvas = make_canvas();
    Picker& picker = engine.create_object("Picker").add<Picker>();
    GameObject& cell = engine.create_object("Cell 4");
    Button& button = make_button("CellButton", canvas, {100, 100});
    bind(button, picker, &Picker::Pick, cell, 4);
    frame();

    click({150, 120});
    EXPECT_EQ(picker.picked, "Cell 4");
    EXPECT_EQ(picker.index, 4);

    picker.picked.clear();
    engine.destroy(cell);
    frame();
    click({150, 120});
    EXPECT_EQ(picker.picked, ""); // no handler runs on a dangling object
    EXPECT_EQ(engine.log().count("Button 'CellButton': the object its handler belongs to is gone"),
              1u);
}

// Counts kept outside the pedal, so that they can be read after it is gone.
struct PedalCounts {
    int presses = 0;
    int releases = 0;
};

class Pedal final : public Behaviour {
public:
    PedalCounts* counts = nullptr;
    void Press() { ++counts->presses; }
    void Release() { ++counts->releases; }
};

// A held button lets go when it is hidden (its handler hears it); going away together with its
// handler's object (a scene unloading) it lets go into nothing, and that is no error.
TEST_F(UiFixture, AHeldButtonReleasesWhenHiddenAndGoesQuietlyWithItsHandlersObject) {
    GameObject& canvas = make_canvas();
    PedalCounts pedal;
    canvas.add<Pedal>().counts = &pedal;
    Button& button = make_button("Gas", canvas, {100, 100});
    bind_hold(button, *canvas.get<Pedal>(), &Pedal::Press, &Pedal::Release);
    frame();

    mouse_down({150, 120});
    EXPECT_EQ(pedal.presses, 1);
    button.game_object().set_active(false);
    frame();
    EXPECT_EQ(pedal.releases, 1);
    mouse_up({150, 120});

    button.game_object().set_active(true);
    frame();
    mouse_down({150, 120});
    EXPECT_EQ(pedal.presses, 2);
    engine.destroy(canvas);
    frame();
    EXPECT_FALSE(engine.log().contains("the object its handler belongs to is gone"));
    EXPECT_EQ(pedal.releases, 1); // nothing was left to release into
}

} // namespace
} // namespace siren::ui

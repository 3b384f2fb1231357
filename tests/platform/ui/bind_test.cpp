#include "platform/ui/ui_bind.h"
#include "ui_fixture.h"

namespace siren::ui {
namespace {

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

} // namespace
} // namespace siren::ui

#pragma once
// A button: a press released over it, or Enter / the gamepad's A while it is selected, runs
// on_click's listeners in the order they were added. Not interactable, it runs none.

#include "platform/ui/selectable.h"

namespace siren::ui {

class Button final : public Selectable {
public:
    UiEvent<> on_click;

protected:
    void handle_click() override { on_click.invoke(); }
};

} // namespace siren::ui

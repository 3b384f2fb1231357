#pragma once
// The back key in the menu: closes the topmost open panel; with none open it asks before
// quitting (opens the exit panel, whose YES quits for real).

#include "platform/scene/engine.h"

#include <functional>
#include <vector>

namespace siren {

class MenuBackStack final : public Behaviour {
public:
    /// A panel the back key may close, and how (empty: deactivate it).
    struct Entry {
        Ref<GameObject> panel;
        std::function<void()> close;
    };
    /// Panels from the bottom to the top: the last open one is closed first.
    std::vector<Entry> panels;
    /// Opened by the back key when nothing else is open.
    Ref<GameObject> exit_panel;

    /// Adds a panel above those added before.
    void add(GameObject& panel, std::function<void()> close = {});
    /// The back key's handler.
    void Back();
};

} // namespace siren

/*
 * Resolves one back press into one action: dismiss the exit panel, close the topmost open panel,
 * or open the exit panel. The exit panel is tested first, so a second press cancels the question.
 */
#include "menu/menu_back_stack.h"

namespace siren {

void MenuBackStack::add(GameObject& panel, std::function<void()> close) {
    panels.push_back({&panel, std::move(close)});
}

void MenuBackStack::Back() {
    if (exit_panel && exit_panel->active_in_hierarchy()) {
        exit_panel->set_active(false);
        return;
    }
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        GameObject* p = it->panel.get();
        // A panel under a hidden parent counts as closed, and a reference that no longer resolves
        // is passed over.
        if (!p || !p->active_in_hierarchy()) continue;
        if (it->close)
            it->close();
        else
            p->set_active(false);
        return;
    }
    if (exit_panel)
        exit_panel->set_active(true);
    else
        engine().log().error("MenuBackStack: no exit panel");
}

} // namespace siren

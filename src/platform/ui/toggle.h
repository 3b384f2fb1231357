#pragma once
// A switch: a click flips is_on and runs on_value_changed(is_on). The `graphic` (a check mark)
// is shown only while on. In a ToggleGroup, switching on switches the group's others off.

#include "platform/ui/selectable.h"
#include "platform/ui/toggle_group.h"

namespace siren::ui {

class Toggle final : public Selectable {
public:
    UiEvent<bool> on_value_changed;
    /// Enabled while on, disabled while off.
    Ref<Graphic> graphic;

    bool is_on() const { return m_is_on; }
    /// Sets the value; runs on_value_changed when it changes (and applies the group).
    void set_is_on(bool on);
    void set_is_on_without_notify(bool on);
    /// Joins a group (nullptr: leaves it). Joining while on switches the group's others off.
    void set_group(ToggleGroup* group);
    ToggleGroup* group() const { return m_group.get(); }

    void on_enable() override;
    void on_destroy() override;

protected:
    void handle_click() override;

private:
    void apply(bool on, bool notify);
    bool m_is_on = false;
    Ref<ToggleGroup> m_group;
};

} // namespace siren::ui

#pragma once
// Makes its toggles exclusive: switching one on switches the others off. Unless
// allow_switch_off is set, clicking the toggle that is on leaves it on.

#include "platform/scene/component.h"
#include "platform/scene/object.h"

#include <vector>

namespace siren::ui {

class Toggle;

class ToggleGroup final : public Component {
public:
    bool allow_switch_off = false;

    /// True when a toggle of the group is on.
    bool any_on() const;
    /// Switches every toggle of the group but `keep` off (notifying them).
    void turn_others_off(const Toggle& keep);

private:
    friend class Toggle;
    void add(Toggle& t);
    void remove(const Toggle& t);
    std::vector<Ref<Toggle>> m_toggles;
};

} // namespace siren::ui

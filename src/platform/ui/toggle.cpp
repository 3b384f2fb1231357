/*
 * Flips a switch, shows or hides its mark and keeps a group exclusive. Changes go through
 * Toggle::apply, which stores the new state before it touches the group or runs listeners, so the
 * code they call sees this toggle already switched.
 */
#include "platform/ui/toggle.h"

#include <algorithm>

namespace siren::ui {

bool ToggleGroup::any_on() const {
    return std::any_of(m_toggles.begin(), m_toggles.end(),
                       [](const Ref<Toggle>& t) { return t && t->is_on(); });
}

void ToggleGroup::turn_others_off(const Toggle& keep) {
    // Listeners may change the group; walk a stable count and re-check each entry.
    for (std::size_t i = 0; i < m_toggles.size(); ++i) {
        Toggle* t = m_toggles[i].get();
        if (t && t != &keep && t->is_on()) t->set_is_on(false);
    }
}

void ToggleGroup::add(Toggle& t) {
    // Entries whose toggle is gone are dropped here too, so the list does not gather dead
    // references.
    std::erase_if(m_toggles, [](const Ref<Toggle>& r) { return !r; });
    for (const Ref<Toggle>& r : m_toggles)
        if (r.get() == &t) return;
    m_toggles.emplace_back(&t);
}

void ToggleGroup::remove(const Toggle& t) {
    std::erase_if(m_toggles, [&](const Ref<Toggle>& r) { return !r || r.get() == &t; });
}

void Toggle::set_is_on(bool on) {
    apply(on, true);
}

void Toggle::set_is_on_without_notify(bool on) {
    apply(on, false);
}

void Toggle::apply(bool on, bool notify) {
    // Ahead of the early return, so setting the same value still brings the mark in line.
    if (Graphic* g = graphic.get()) g->set_enabled(on);
    if (m_is_on == on) return;
    m_is_on = on;
    if (on)
        if (ToggleGroup* g = m_group.get()) {
            // With notification, the others' listeners hear false before this toggle's hear true.
            // A silent change keeps the others silent as well.
            if (notify)
                g->turn_others_off(*this);
            else
                for (std::size_t i = 0; i < g->m_toggles.size(); ++i)
                    if (Toggle* t = g->m_toggles[i].get(); t && t != this) t->apply(false, false);
        }
    if (notify) on_value_changed.invoke(on);
}

void Toggle::set_group(ToggleGroup* group) {
    if (ToggleGroup* old = m_group.get()) old->remove(*this);
    m_group.reset(group);
    if (group) {
        group->add(*this);
        if (m_is_on) group->turn_others_off(*this);
    }
}

void Toggle::on_enable() {
    Selectable::on_enable();
    if (Graphic* g = graphic.get()) g->set_enabled(m_is_on);
}

void Toggle::on_destroy() {
    if (ToggleGroup* g = m_group.get()) g->remove(*this);
}

void Toggle::handle_click() {
    // Guards clicks only: set_is_on(false) from code can still leave the group with none on.
    if (m_is_on && m_group && !m_group->allow_switch_off) return;
    set_is_on(!m_is_on);
}

} // namespace siren::ui

/*
 * Keeps a widget's interaction flags and derives one state from them, which picks the tint given
 * to the target graphic. Pointers are bits in a mask: the first one set fires the down event, and
 * clearing the last fires the up event. Flags change before the tint is refreshed, because the
 * refresh reads the state anew.
 */
#include "platform/ui/selectable.h"

#include "platform/scene/engine.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace siren::ui {

void Selectable::set_interactable(bool interactable) {
    if (m_interactable == interactable) return;
    m_interactable = interactable;
    // Runs after the flag changes, so on_pointer_up handlers already see the widget as disabled.
    // The refresh below is still needed when no pointer was held, since the release then returns
    // early.
    if (!interactable) release_all_pointers();
    refresh_tint();
}

// The order of the tests is the priority: a widget both selected and hovered reports Selected.
SelectionState Selectable::state() const {
    if (!m_interactable) return SelectionState::Disabled;
    if (m_pointers != 0) return SelectionState::Pressed;
    if (m_selected) return SelectionState::Selected;
    if (m_hovered) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::submit() {
    if (is_interactive()) handle_click();
}

RectTransform* Selectable::rect_transform() const {
    return game_object().get<RectTransform>();
}

void Selectable::on_create() {
    if (!target_graphic) target_graphic = game_object().get<Graphic>();
}

void Selectable::on_enable() {
    // Optional: without a UI system nothing navigates between selectables.
    if (UiSystem* ui = engine().find_service<UiSystem>()) ui->register_selectable(*this);
    refresh_tint();
}

void Selectable::on_disable() {
    release_all_pointers();
    m_hovered = false;
    if (UiSystem* ui = engine().find_service<UiSystem>()) ui->unregister_selectable(*this);
    refresh_tint();
}

void Selectable::refresh_tint() {
    Graphic* g = target_graphic.get();
    if (!g) return;
    Color c = colors.normal;
    switch (state()) {
    case SelectionState::Normal:
        c = colors.normal;
        break;
    case SelectionState::Highlighted:
        c = colors.highlighted;
        break;
    case SelectionState::Pressed:
        c = colors.pressed;
        break;
    case SelectionState::Selected:
        c = colors.selected;
        break;
    case SelectionState::Disabled:
        c = colors.disabled;
        break;
    }
    // Alpha is left out, so the multiplier changes brightness and not opacity.
    const float m = colors.multiplier;
    g->set_tint({c.r * m, c.g * m, c.b * m, c.a});
}

bool Selectable::add_pointer(int slot) {
    // The slot must be 0 to 31 to fit the 32-bit mask.
    const std::uint32_t bit = 1u << slot;
    if (m_pointers & bit) return false;
    const bool first = m_pointers == 0;
    m_pointers |= bit;
    if (first) {
        refresh_tint();
        on_pointer_down.invoke();
    }
    return true;
}

bool Selectable::remove_pointer(int slot) {
    const std::uint32_t bit = 1u << slot;
    if (!(m_pointers & bit)) return false;
    m_pointers &= ~bit;
    if (m_pointers == 0) {
        refresh_tint();
        on_pointer_up.invoke();
    }
    return true;
}

void Selectable::release_all_pointers() {
    if (m_pointers == 0) return;
    // Cleared before the event, so a handler that disables the widget finds nothing held and no
    // second up event runs.
    m_pointers = 0;
    refresh_tint();
    on_pointer_up.invoke();
}

void Selectable::set_hovered(bool hovered) {
    if (m_hovered == hovered) return;
    m_hovered = hovered;
    refresh_tint();
}

void Selectable::set_selected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    refresh_tint();
}

} // namespace siren::ui

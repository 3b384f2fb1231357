/*
 * Turns a frame of Input into presses, drags, clicks, hovering and keyboard or gamepad selection.
 * The mouse and the fingers share press, drag and release, each pointer using its own slot for the
 * widget it holds and its last position. Navigation runs last, so it starts from the selection
 * that pointer presses left behind. Widgets are asked again whether they are interactive between
 * steps, because listeners may change them midway.
 */
#include "platform/ui/event_system.h"

#include "platform/input/input.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

#include <cmath>

namespace siren::ui {

void EventSystem::process(const Input* input, float real_dt) {
    if (!input) return;
    process_mouse(*input);
    process_touches(*input);
    process_navigation(*input, real_dt);
}

Selectable* EventSystem::pressed(int slot) const {
    return slot >= 0 && slot < kPointerSlots ? m_pressed[static_cast<std::size_t>(slot)].get()
                                             : nullptr;
}

void EventSystem::process_mouse(const Input& input) {
    if (!input.has_mouse()) return;
    const Vec2 p = input.mouse_position();
    // Edges and the held state together tell the order of a press and a release that arrived
    // in the same frame.
    if (m_mouse_is_down && input.mouse_button_up()) {
        release(kMouseSlot, p, false);
        m_mouse_is_down = false;
    }
    // A click shorter than a frame has the down edge set but is no longer held, so this press and
    // the release below both run. When an old press ends and a new one starts in one frame, the
    // release above comes first.
    if (input.mouse_button_down() && !m_mouse_is_down) {
        press(kMouseSlot, p);
        m_mouse_is_down = true;
    }
    if (m_mouse_is_down && !input.mouse_button_held()) {
        release(kMouseSlot, p, false);
        m_mouse_is_down = false;
    } else if (m_mouse_is_down && p != m_last[kMouseSlot]) {
        drag(kMouseSlot, p);
    }

    Selectable* over = m_ui->pointer_target(p);
    if (over != m_hovered.get()) {
        if (Selectable* old = m_hovered.get()) old->set_hovered(false);
        m_hovered.reset(over);
        if (over) over->set_hovered(true);
    }
}

void EventSystem::process_touches(const Input& input) {
    std::uint32_t seen = 0;
    for (const Touch& t : input.touches()) {
        // Finger ids 0 to 9 map to slots 1 to 10, as slot 0 is the mouse; other ids are ignored.
        if (t.finger_id < 0 || t.finger_id >= kPointerSlots - 1) continue;
        const int slot = 1 + t.finger_id;
        seen |= 1u << slot;
        if (t.began_this_frame) {
            // The slot still holds a widget from an earlier touch with this id. Cancelling it
            // removes the pointer from that widget without a click before press reuses the slot.
            if (m_pressed[static_cast<std::size_t>(slot)]) release(slot, t.position, true);
            press(slot, t.position);
        }
        // Not an else of the press above: a tap that begins and ends in one frame must do both to
        // count as a click.
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled)
            release(slot, t.position, t.phase == TouchPhase::Canceled);
        else if (t.phase == TouchPhase::Moved || (t.began_this_frame && t.delta != Vec2(0.0f)))
            drag(slot, t.position);
    }
    // A finger that vanished without lifting (focus lost, too many fingers) lets go.
    for (int slot = 1; slot < kPointerSlots; ++slot)
        if (!(seen & (1u << slot)) && m_pressed[static_cast<std::size_t>(slot)])
            release(slot, m_last[static_cast<std::size_t>(slot)], true);
}

void EventSystem::press(int slot, Vec2 p) {
    const auto i = static_cast<std::size_t>(slot);
    m_last[i] = p;
    // Done before the target lookup, so even a press on empty space hides the highlight.
    show_selection(false);
    Selectable* target = m_ui->pointer_target(p);
    m_pressed[i].reset();
    if (!target || !target->is_interactive()) return;
    m_pressed[i].reset(target);
    // Selected without a highlight, so that later navigation continues from the widget last
    // touched.
    if (target->navigable) set_selected(target, false);
    target->add_pointer(slot);
    // The down listeners may have closed the widget's panel.
    if (target->is_interactive() && target->is_pressed()) target->handle_press(p);
}

void EventSystem::drag(int slot, Vec2 p) {
    const auto i = static_cast<std::size_t>(slot);
    m_last[i] = p;
    Selectable* s = m_pressed[i].get();
    if (s && s->is_interactive() && s->is_pressed()) s->handle_drag(p);
}

void EventSystem::release(int slot, Vec2 p, bool canceled) {
    const auto i = static_cast<std::size_t>(slot);
    m_last[i] = p;
    // The slot is emptied before any listener runs, so code called from the click already sees
    // this pointer as free.
    Ref<Selectable> held = m_pressed[i];
    m_pressed[i].reset();
    Selectable* s = held.get();
    if (!s) return;
    const bool was_held = s->remove_pointer(slot);
    // A widget that had already let go of this pointer gets no click, even when the release is
    // over it.
    if (!was_held || canceled) return;
    if (s->is_interactive() && m_ui->pointer_target(p) == s) s->handle_click();
}

void EventSystem::set_selected(Selectable* s, bool show_highlight) {
    if (Selectable* old = m_selected.get(); old && old != s) old->set_selected(false);
    m_selected.reset(s);
    // Clearing the selection also clears the visible flag. The widget is told whether to show the
    // highlight, so a selected widget may receive set_selected(false).
    m_show_selection = show_highlight && s;
    if (s) s->set_selected(m_show_selection);
}

void EventSystem::show_selection(bool show) {
    m_show_selection = show;
    if (Selectable* s = m_selected.get()) s->set_selected(show);
}

// Yields at most one step per frame, or zero. Within each source up wins over down, then left,
// then right, so diagonals never occur.
Vec2 EventSystem::navigation_direction(const Input& input, float real_dt) {
    auto from_flags = [](bool up, bool down, bool left, bool right) {
        if (up) return Vec2(0.0f, -1.0f);
        if (down) return Vec2(0.0f, 1.0f);
        if (left) return Vec2(-1.0f, 0.0f);
        if (right) return Vec2(1.0f, 0.0f);
        return Vec2(0.0f);
    };
    const Vec2 pressed = from_flags(
        input.key_down(Key::Up) || input.gamepad_button_down(GamepadButton::DpadUp),
        input.key_down(Key::Down) || input.gamepad_button_down(GamepadButton::DpadDown),
        input.key_down(Key::Left) || input.gamepad_button_down(GamepadButton::DpadLeft),
        input.key_down(Key::Right) || input.gamepad_button_down(GamepadButton::DpadRight));
    Vec2 held = from_flags(
        input.key_held(Key::Up) || input.gamepad_button_held(GamepadButton::DpadUp),
        input.key_held(Key::Down) || input.gamepad_button_held(GamepadButton::DpadDown),
        input.key_held(Key::Left) || input.gamepad_button_held(GamepadButton::DpadLeft),
        input.key_held(Key::Right) || input.gamepad_button_held(GamepadButton::DpadRight));
    // While the old hold lasts, only fresh key or button presses count. The flag clears once no
    // key or d-pad direction is held.
    if (m_stale_hold) {
        if (held == Vec2(0.0f)) m_stale_hold = false;
        held = pressed;
    }
    if (held == Vec2(0.0f)) {
        const float x = input.gamepad_axis(GamepadAxis::LeftX);
        const float y = input.gamepad_axis(GamepadAxis::LeftY);
        // The longer axis wins and a tie goes to vertical: x 0.6 with y -0.3 is right.
        if (std::max(std::fabs(x), std::fabs(y)) >= m_settings.stick_threshold)
            held = std::fabs(x) > std::fabs(y) ? Vec2(x > 0.0f ? 1.0f : -1.0f, 0.0f)
                                               : Vec2(0.0f, y > 0.0f ? 1.0f : -1.0f);
    }
    // A fresh press or a changed direction steps at once and restarts the long delay. With the
    // default settings, a held key steps at about 0, 0.4 and 0.52 seconds.
    if (pressed != Vec2(0.0f) || (held != Vec2(0.0f) && held != m_repeat_direction)) {
        m_repeat_direction = pressed != Vec2(0.0f) ? pressed : held;
        m_repeat_timer = m_settings.repeat_delay;
        return m_repeat_direction;
    }
    if (held == Vec2(0.0f)) {
        m_repeat_direction = Vec2(0.0f);
        return held;
    }
    m_repeat_timer -= real_dt;
    if (m_repeat_timer > 0.0f) return Vec2(0.0f);
    // Adding the interval carries the overshoot over: 0.05 left and a 0.07 frame give -0.02, then
    // 0.10. After a long frame the sum may still be negative; the timer then restarts, so missed
    // repeats are dropped instead of firing on successive frames.
    m_repeat_timer += m_settings.repeat_interval;
    if (m_repeat_timer <= 0.0f) m_repeat_timer = m_settings.repeat_interval;
    return held;
}

bool EventSystem::is_candidate(Selectable& s) const {
    if (!s.navigable || !s.is_interactive()) return false;
    if (GameObject* scope = navigation_scope.get();
        scope && !s.game_object().transform().is_child_of(scope->transform()))
        return false;
    const RectTransform* rt = s.rect_transform();
    // A widget left out of the latest layout has an outdated rectangle, so it cannot be aimed at.
    if (!rt || rt->layout_frame() != m_ui->layout_frame()) return false;
    // Only what the player can reach: not hidden behind a popup.
    return m_ui->pointer_target(rt->screen_rect().center()) == &s;
}

Selectable* EventSystem::first_candidate() const {
    Selectable* best = nullptr;
    const RectTransform* best_rt = nullptr;
    for (Selectable* s : m_ui->selectables()) {
        if (!is_candidate(*s)) continue;
        const RectTransform* rt = s->rect_transform();
        // Prefers the higher canvas slot, then the topmost widget, then the leftmost; y grows
        // downward.
        auto better = [&] {
            if (!best_rt) return true;
            if (rt->m_canvas_slot != best_rt->m_canvas_slot)
                return rt->m_canvas_slot > best_rt->m_canvas_slot;
            const Vec2 a = rt->screen_rect().min;
            const Vec2 b = best_rt->screen_rect().min;
            return a.y != b.y ? a.y < b.y : a.x < b.x;
        };
        if (better()) {
            best = s;
            best_rt = rt;
        }
    }
    return best;
}

Selectable* EventSystem::candidate_toward(const Selectable& from, Vec2 dir) const {
    const RectTransform* from_rt = from.rect_transform();
    if (!from_rt) return nullptr;
    const Vec2 c = from_rt->screen_rect().center();
    Selectable* best = nullptr;
    float best_score = 0.0f;
    for (Selectable* s : m_ui->selectables()) {
        if (s == &from || !is_candidate(*s)) continue;
        const Vec2 v = s->rect_transform()->screen_rect().center() - c;
        const float along = glm::dot(v, dir);
        // Skips widgets beside or behind, and also those with the same centre, which keeps the
        // division below from dividing by zero.
        if (along <= 0.5f) continue;
        // Nearer and straighter ahead wins: the cosine to the direction over the distance.
        const float score = along / glm::dot(v, v);
        if (score > best_score) {
            best_score = score;
            best = s;
        }
    }
    return best;
}

void EventSystem::process_navigation(const Input& input, float real_dt) {
    if (navigation_enabled && !m_was_enabled)
        m_stale_hold = input.key_held(Key::Up) || input.key_held(Key::Down) ||
                       input.key_held(Key::Left) || input.key_held(Key::Right);
    m_was_enabled = navigation_enabled;
    // Called even while navigation is off, so the repeat state keeps following the held direction.
    const Vec2 dir = navigation_direction(input, real_dt);
    if (!navigation_enabled) {
        if (m_selected) set_selected(nullptr);
        return;
    }
    Selectable* current = m_selected.get();
    // Checked every frame, since the selected widget may have been disabled, covered or put out of
    // scope since the last one.
    if (current && !is_candidate(*current)) {
        set_selected(nullptr);
        current = nullptr;
    }
    if (dir != Vec2(0.0f)) {
        if (!current) {
            if (Selectable* first = first_candidate()) set_selected(first, true);
        } else if (!m_show_selection) {
            show_selection(true); // the first key after using the mouse shows where we are
        } else if (!current->handle_navigate(dir)) {
            if (Selectable* next = candidate_toward(*current, dir)) set_selected(next, true);
        }
    }
    const bool submit = input.key_down(Key::Enter) || input.key_down(Key::KeypadEnter) ||
                        input.gamepad_button_down(GamepadButton::A);
    // Reads the selection after the move above, so a direction and Enter in the same frame submit
    // the newly selected widget. With the highlight hidden, Enter does nothing.
    if (submit && m_show_selection)
        if (Selectable* s = m_selected.get()) s->submit();
}

} // namespace siren::ui

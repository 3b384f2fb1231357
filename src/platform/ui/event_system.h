#pragma once
// The UI's pointer and navigation events, one per UiSystem. Each frame (in the UI's render
// phase, before drawing) it reads the engine's Input and, against the layout the player saw in
// the previous frame:
//   - a mouse press or a finger touching down presses the selectable under it (see
//     selectable.h for how the target is found); moving drags it (sliders); lifting releases
//     it, and a release over the pressed widget is a click. The mouse and every finger are
//     separate pointers, so two fingers hold two touch buttons.
//   - the mouse highlights the selectable under it.
//   - arrow keys, the d-pad and the left stick move the selection to the nearest navigable
//     widget in that direction (holding repeats); Enter or the gamepad's A submits it. The
//     selected widget shows a highlight frame while the keyboard or gamepad is in use; a
//     pointer press hides it.

#include "platform/core/math.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/ui/selectable.h"

#include <array>
#include <cstdint>

namespace siren {
class Input;
}

namespace siren::ui {

class UiSystem;

struct NavigationSettings {
    float repeat_delay = 0.4f;     ///< real seconds a held direction waits before repeating
    float repeat_interval = 0.12f; ///< real seconds between repeats
    float stick_threshold = 0.5f;  ///< stick travel (0..1) that counts as a direction
};

class EventSystem {
public:
    static constexpr int kMouseSlot = 0;
    static constexpr int kPointerSlots = 11; ///< the mouse and ten fingers

    EventSystem(UiSystem& ui, NavigationSettings settings) : m_ui(&ui), m_settings(settings) {}

    /// One frame of events; `real_dt` in real seconds (navigation repeat). Called by UiSystem.
    void process(const Input* input, float real_dt);

    /// Keyboard and gamepad navigation; while false, arrows and Enter do nothing in the UI
    /// (and nothing stays selected), so they can drive a car instead.
    bool navigation_enabled = true;
    /// When set, navigation reaches only the widgets under this object (the open panel on top).
    Ref<GameObject> navigation_scope;

    Selectable* selected() const { return m_selected.get(); }
    /// Selects `s` (nullptr clears); `show_highlight` shows the frame as navigation would.
    void set_selected(Selectable* s, bool show_highlight = true);
    bool selection_visible() const { return m_show_selection && m_selected; }
    /// The selectable pointer `slot` holds (slot 0 the mouse, 1 + finger id a finger).
    Selectable* pressed(int slot) const;

private:
    void process_mouse(const Input& input);
    void process_touches(const Input& input);
    void process_navigation(const Input& input, float real_dt);
    void press(int slot, Vec2 p);
    void drag(int slot, Vec2 p);
    void release(int slot, Vec2 p, bool canceled);
    Vec2 navigation_direction(const Input& input, float real_dt);
    bool is_candidate(Selectable& s) const;
    Selectable* first_candidate() const;
    Selectable* candidate_toward(const Selectable& from, Vec2 dir) const;
    void show_selection(bool show);

    UiSystem* m_ui;
    NavigationSettings m_settings;
    std::array<Ref<Selectable>, kPointerSlots> m_pressed;
    std::array<Vec2, kPointerSlots> m_last{};
    bool m_mouse_is_down = false;
    Ref<Selectable> m_hovered;
    Ref<Selectable> m_selected;
    bool m_show_selection = false;
    Vec2 m_repeat_direction{0.0f};
    float m_repeat_timer = 0.0f;
    bool m_was_enabled = true;
    // A direction held from before navigation came on (a driving key held into the pause panel)
    // is not a navigation: it is ignored until released.
    bool m_stale_hold = false;
};

} // namespace siren::ui

#pragma once
// The base of widgets the player acts on (buttons, toggles, sliders); also usable on its own to
// give any widget press and release events.
//
// Pointers (the mouse and each finger) reach a selectable through the graphics on its object
// or below it: the press goes to the topmost graphic that takes pointers, and from there to the
// nearest active selectable on it or above it. A selectable that is not interactable swallows
// the press and does nothing. on_pointer_down runs when the first pointer presses it and
// on_pointer_up when the last one lets go, so is_pressed() is a held state for touch buttons;
// disabling, deactivating or making it not interactable lets go of it too (on_pointer_up runs),
// so nothing stays held when its panel closes.
//
// Its state (normal, highlighted under the mouse, pressed, selected by the keyboard, disabled)
// tints the target graphic through ColorBlock.

#include "platform/core/color.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_event.h"

#include <cstdint>

namespace siren::ui {

class RectTransform;
class EventSystem;
class UiSystem;

enum class SelectionState : unsigned char { Normal, Highlighted, Pressed, Selected, Disabled };

struct ColorBlock {
    Color normal = Color::white();
    Color highlighted{0.96f, 0.96f, 0.96f, 1.0f};
    Color pressed{0.78f, 0.78f, 0.78f, 1.0f};
    Color selected{0.96f, 0.96f, 0.96f, 1.0f};
    Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
    float multiplier = 1.0f; ///< scales the tint's colour channels
};

class Selectable : public Component {
public:
    ColorBlock colors;
    /// Tinted by the state; when empty at creation, the graphic on the same object.
    Ref<Graphic> target_graphic;
    /// Keyboard and gamepad navigation may select it. Touch driving controls turn it off.
    bool navigable = true;

    UiEvent<> on_pointer_down;
    UiEvent<> on_pointer_up;

    bool interactable() const { return m_interactable; }
    /// Not interactable: greyed out, takes no clicks and lets go of any pointer holding it.
    void set_interactable(bool interactable);
    /// Interactable, and active and enabled.
    bool is_interactive() const { return m_interactable && is_active_and_enabled(); }
    /// Held by at least one pointer.
    bool is_pressed() const { return m_pointers != 0; }
    bool is_hovered() const { return m_hovered; }
    bool is_selected() const { return m_selected; }
    SelectionState state() const;

    /// What the keyboard's Enter does: a button clicks, a toggle flips. Nothing when not
    /// interactive. Automation scripts may call it to act on a widget.
    void submit();

    RectTransform* rect_transform() const;

    void on_create() override;
    void on_enable() override;
    void on_disable() override;

protected:
    /// A pointer pressed it (at `pixels`); sliders take their value from here.
    virtual void handle_press(Vec2 /*pixels*/) {}
    /// A pointer holding it moved.
    virtual void handle_drag(Vec2 /*pixels*/) {}
    /// A press was released over it (or it was submitted): the click.
    virtual void handle_click() {}
    /// A navigation step in `direction` (unit, y down) while selected. True when the widget
    /// used it (a slider moves its value), false to move the selection.
    virtual bool handle_navigate(Vec2 /*direction*/) { return false; }
    /// Re-applies the state's tint.
    void refresh_tint();

private:
    friend class EventSystem;
    friend class UiSystem;
    bool add_pointer(int slot);
    bool remove_pointer(int slot);
    void release_all_pointers();
    void set_hovered(bool hovered);
    void set_selected(bool selected);

    bool m_interactable = true;
    bool m_hovered = false;
    bool m_selected = false;
    std::uint32_t m_pointers = 0; // bit per pointer slot
    int m_registry_index = -1;
};

} // namespace siren::ui

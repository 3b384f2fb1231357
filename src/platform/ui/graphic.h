#pragma once
// Something a UI object shows: the base of images and texts. A graphic draws into its object's
// RectTransform rectangle (the whole parent rectangle when the object has none). One graphic
// per object is drawn: the first one added, while it is enabled.
//
// `raycast_target` graphics take pointers: a press lands on the topmost such graphic under the
// pointer, whether or not anything below it would react, so a panel's background blocks
// the widgets behind it.

#include "platform/core/color.h"
#include "platform/scene/component.h"
#include "platform/ui/ui_rect.h"

namespace siren::ui {

class UiPainter;

class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycast_target = true;

    /// The colour multiplied in by a selectable's state (pressed, disabled...), white
    /// otherwise. Set by the selectable that targets this graphic; `color` stays as game code
    /// set it.
    Color tint() const { return m_tint; }
    void set_tint(Color tint) { m_tint = tint; }

    /// Draws into `rect` (screen pixels); `scale` is pixels per canvas unit at the object.
    /// Called in the UI's render phase only.
    virtual void draw(UiPainter& painter, const UiRect& rect, Vec2 scale) const = 0;

protected:
    Color draw_color() const;

private:
    Color m_tint = Color::white();
};

} // namespace siren::ui

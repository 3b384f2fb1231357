/*
 * Combines a graphic's own colour with the tint selectables set.
 */
#include "platform/ui/graphic.h"

#include "platform/ui/ui_painter.h"

namespace siren::ui {

Color Graphic::draw_color() const {
    return color * m_tint;
}

} // namespace siren::ui

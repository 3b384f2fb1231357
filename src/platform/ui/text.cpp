/*
 * Draws a label by painting the same string several times, back to front: the shadow, eight
 * outline copies around the centre, then the text itself. Sizes scale from canvas units to pixels
 * first.
 */
#include "platform/ui/text.h"

#include <algorithm>

namespace siren::ui {

void Text::draw(UiPainter& painter, const UiRect& rect, Vec2 scale) const {
    const Color c = draw_color();
    if (text.empty() || c.a <= 0.0f) return;
    const float px = font_size * scale.y;
    const float s = std::min(scale.x, scale.y);
    const float spacing = line_spacing;
    auto at = [&](Vec2 offset, Color with) {
        const UiRect r{rect.min + offset, rect.max + offset};
        painter.text(text, font_style, px, r, alignment, wrap, with, spacing);
    };
    // The label's alpha multiplies into the shadow's, so both fade together: 0.5 under a label at
    // 0.5 is drawn at 0.25.
    if (shadow) at(shadow_offset * s, shadow_color * Color{1.0f, 1.0f, 1.0f, c.a});
    if (outline && outline_width > 0.0f) {
        const float w = outline_width * s;
        const Color oc = outline_color * Color{1.0f, 1.0f, 1.0f, c.a};
        // Diagonals use 0.7071 so that each copy lies about one outline width away.
        static constexpr Vec2 kDirections[8] = {{1, 0},
                                                {-1, 0},
                                                {0, 1},
                                                {0, -1},
                                                {0.7071f, 0.7071f},
                                                {-0.7071f, 0.7071f},
                                                {0.7071f, -0.7071f},
                                                {-0.7071f, -0.7071f}};
        for (Vec2 d : kDirections)
            at(d * w, oc);
    }
    at(Vec2(0.0f), c);
}

} // namespace siren::ui

#pragma once
// A text label: UTF-8 text in DejaVu Sans (regular or bold) at a size in canvas units, aligned
// in its rectangle, optionally wrapped at the rectangle's width, with an optional outline or
// drop shadow for reading over busy backgrounds. Overflowing text is not cut.
//
// Unlike images, texts do not take pointers by default (raycast_target is false), so a label
// never stands between the player and the button under it.

#include "platform/ui/font_atlas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_painter.h"

#include <string>
#include <string_view>

namespace siren::ui {

class Text final : public Graphic {
public:
    Text() { raycast_target = false; }

    std::string text;
    float font_size = 24.0f; ///< line height in canvas units
    FontStyle font_style = FontStyle::Regular;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = false;
    float line_spacing = 1.0f; ///< multiple of the line height between baselines

    bool outline = false;
    Color outline_color{0.0f, 0.0f, 0.0f, 0.85f};
    float outline_width = 1.5f; ///< canvas units

    bool shadow = false;
    Color shadow_color{0.0f, 0.0f, 0.0f, 0.5f};
    Vec2 shadow_offset{2.0f, 2.0f}; ///< canvas units, y down

    /// Replaces the text, reusing its storage.
    void set_text(std::string_view value) { text.assign(value.data(), value.size()); }

    void draw(UiPainter& painter, const UiRect& rect, Vec2 scale) const override;
};

} // namespace siren::ui

#pragma once
// What a graphic draws with during the UI's render phase: rectangles, pictures and text in
// screen pixels, appended to the canvas's draw list. Only the UI system makes painters.

#include "platform/core/color.h"
#include "platform/ui/font_atlas.h"
#include "platform/ui/ui_rect.h"

#include <string_view>

struct ImDrawList;

namespace siren::ui {

/// Where text sits inside its rectangle.
enum class TextAnchor : unsigned char {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class UiPainter {
public:
    UiPainter(ImDrawList& list, const FontAtlas& fonts) : m_list(&list), m_fonts(&fonts) {}

    const FontAtlas& fonts() const { return *m_fonts; }
    /// A filled rectangle; `rounding` is the corner radius in pixels.
    void rect_filled(const UiRect& r, Color color, float rounding = 0.0f);
    /// A rectangle outline `thickness` pixels wide, drawn inside `r`.
    void rect_outline(const UiRect& r, Color color, float thickness, float rounding = 0.0f);
    /// `texture` (opaque; null draws plain colour) between uv_min and uv_max over `r`.
    void image(const void* texture, const UiRect& r, Vec2 uv_min, Vec2 uv_max, Color color,
               float rounding = 0.0f);
    /// The part of the picture swept by a clock hand from `start_degrees` (0 = up, 90 = right)
    /// through amount * 360 degrees about the centre of `r`.
    void image_radial(const void* texture, const UiRect& r, Vec2 uv_min, Vec2 uv_max, Color color,
                      float amount, float start_degrees, bool clockwise);
    /// Text laid out inside `r` at `pixel_size`, aligned by `anchor`; lines wrap at the width
    /// of `r` when `wrap` is set. Overflowing text is not cut.
    void text(std::string_view text, FontStyle style, float pixel_size, const UiRect& r,
              TextAnchor anchor, bool wrap, Color color, float line_spacing = 1.0f);
    /// Limits drawing to `r` (intersected with the current limit) until pop_clip.
    void push_clip(const UiRect& r);
    void pop_clip();

private:
    ImDrawList* m_list;
    const FontAtlas* m_fonts;
};

/// Colour packed as ImGui and the renderer expect: R in the lowest byte, A in the highest.
std::uint32_t pack_color(Color color);
/// Channel-wise product.
inline Color operator*(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

} // namespace siren::ui

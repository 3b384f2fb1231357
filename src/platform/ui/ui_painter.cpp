/*
 * Turns rectangles, pictures and text into ImGui draw list primitives, in pixels and in call
 * order, so later calls cover earlier ones. Fully transparent colours return early and add
 * nothing. Plain shapes sample the font atlas's white texel, which lets them share a texture with
 * text. Text is measured in one pass when its line count is needed and placed in a second.
 */
#include "platform/ui/ui_painter.h"

#include "platform/ui/font_atlas_impl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <imgui_internal.h>

namespace siren::ui {
namespace {

ImVec2 im(Vec2 v) {
    return ImVec2(v.x, v.y);
}

// Infinities and not-a-number become 0. The added half rounds to nearest: 0.5 gives 127.5 + 0.5 =
// 128.
std::uint32_t channel(float v) {
    const float c = std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f);
    return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
}

ImTextureID texture_id(const void* texture, const FontAtlas& fonts) {
    // ImGui wants a mutable pointer; the renderer only ever reads through it.
    return const_cast<void*>(texture ? texture : fonts.image().texture);
}

// The point where a ray from the centre at `degrees` (0 up, clockwise) leaves the rectangle.
Vec2 edge_point(const UiRect& r, float degrees) {
    const float a = degrees * kDegToRad;
    const Vec2 d(std::sin(a), -std::cos(a));
    const Vec2 half = r.size() * 0.5f;
    // The smaller distance is the side the ray meets first. In a 200 by 100 rectangle at 45
    // degrees, x allows 141.4 and y 70.7, so the ray leaves through the top, 50 right of the
    // centre. A near-zero component is skipped to avoid the division; sine and cosine are never
    // both near zero.
    float t = 3.4e38f;
    if (std::fabs(d.x) > 1e-6f) t = std::min(t, half.x / std::fabs(d.x));
    if (std::fabs(d.y) > 1e-6f) t = std::min(t, half.y / std::fabs(d.y));
    return r.center() + d * t;
}

} // namespace

std::uint32_t pack_color(Color c) {
    return channel(c.r) | (channel(c.g) << 8) | (channel(c.b) << 16) | (channel(c.a) << 24);
}

void UiPainter::rect_filled(const UiRect& r, Color color, float rounding) {
    if (color.a <= 0.0f) return;
    m_list->AddRectFilled(im(r.min), im(r.max), pack_color(color), rounding);
}

void UiPainter::rect_outline(const UiRect& r, Color color, float thickness, float rounding) {
    if (color.a <= 0.0f || thickness <= 0.0f) return;
    // A stroke is centred on its path, so the path moves in by half the thickness to keep the line
    // inside `r`.
    const Vec2 inset(thickness * 0.5f);
    m_list->AddRect(im(r.min + inset), im(r.max - inset), pack_color(color), rounding, 0,
                    thickness);
}

void UiPainter::image(const void* texture, const UiRect& r, Vec2 uv_min, Vec2 uv_max, Color color,
                      float rounding) {
    if (color.a <= 0.0f) return;
    if (!texture) {
        rect_filled(r, color, rounding);
        return;
    }
    ImTextureID id = texture_id(texture, *m_fonts);
    if (rounding > 0.0f)
        m_list->AddImageRounded(id, im(r.min), im(r.max), im(uv_min), im(uv_max), pack_color(color),
                                rounding);
    else
        m_list->AddImage(id, im(r.min), im(r.max), im(uv_min), im(uv_max), pack_color(color));
}

void UiPainter::image_radial(const void* texture, const UiRect& r, Vec2 uv_min, Vec2 uv_max,
                             Color color, float amount, float start_degrees, bool clockwise) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (color.a <= 0.0f || amount <= 0.0f) return;
    // A full sweep needs no fan; a plain quad gives the same picture.
    if (amount >= 1.0f) {
        image(texture, r, uv_min, uv_max, color);
        return;
    }
    const bool textured = texture != nullptr;
    ImTextureID id = texture_id(texture, *m_fonts);
    m_list->PushTextureID(id);
    const ImVec2 white = m_list->_Data->TexUvWhitePixel;
    auto uv_at = [&](Vec2 p) {
        if (!textured) return white;
        // The lower bound keeps a rectangle without width or height from dividing by zero.
        const Vec2 t = (p - r.min) / glm::max(r.size(), Vec2(1e-6f));
        return im(uv_min + (uv_max - uv_min) * t);
    };
    // A fan from the centre: one vertex on the rectangle's edge every 15 degrees (and at the
    // ends), enough for the corners to be exact within a segment of a few pixels.
    const float sweep = amount * 360.0f;
    // An amount of 0.25 sweeps 90 degrees: 6 segments, so 18 indices and 8 vertices (the centre
    // and 7 on the edge).
    const int segments = std::max(1, static_cast<int>(std::ceil(sweep / 15.0f)));
    const std::uint32_t col = pack_color(color);
    // Reserve before reading the base index: near the 16-bit limit ImGui may start a new vertex
    // offset here and count from 0 again. Writing vertices advances that index too, so the base is
    // taken before the first one.
    m_list->PrimReserve(segments * 3, segments + 2);
    const auto base = static_cast<ImDrawIdx>(m_list->_VtxCurrentIdx);
    const Vec2 c = r.center();
    m_list->PrimWriteVtx(im(c), uv_at(c), col);
    for (int i = 0; i <= segments; ++i) {
        const float a = start_degrees + (clockwise ? 1.0f : -1.0f) * sweep * static_cast<float>(i) /
                                            static_cast<float>(segments);
        const Vec2 p = edge_point(r, a);
        m_list->PrimWriteVtx(im(p), uv_at(p), col);
    }
    for (int i = 0; i < segments; ++i) {
        m_list->PrimWriteIdx(base);
        m_list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + i));
        m_list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 + i));
    }
    m_list->PopTextureID();
}

void UiPainter::text(std::string_view text, FontStyle style, float pixel_size, const UiRect& r,
                     TextAnchor anchor, bool wrap, Color color, float line_spacing) {
    // The negated test also rejects a size that is not a number.
    if (text.empty() || color.a <= 0.0f || !(pixel_size >= 1.0f)) return;
    const ImFont& font = *m_fonts->impl().pick(style, pixel_size);
    const char* begin = text.data();
    const char* end = begin + text.size();
    // Zero stands for no wrapping, so a wrapped text in an empty rectangle gets a width of at
    // least 1.
    const float wrap_width = wrap ? std::max(1.0f, r.width()) : 0.0f;
    const float line_height = pixel_size * (line_spacing > 0.0f ? line_spacing : 1.0f);

    // One line is the common case (labels, counters): no need to walk the text for breaks.
    int lines = 0;
    if (wrap_width > 0.0f || std::memchr(begin, '\n', text.size()))
        for_each_text_line(font, pixel_size, begin, end, wrap_width, false,
                           [&](const char*, const char*, float) { ++lines; });
    else
        lines = 1;
    // The last line counts its glyph height, not its spacing: 3 lines at 20 pixels with spacing
    // 1.5 take 2 * 30 + 20 = 80.
    const float total = static_cast<float>(lines - 1) * line_height + pixel_size;
    // Relies on TextAnchor listing three columns for each row: MiddleRight is 5, so row 1, column
    // 2. Reordering the enum breaks this.
    const int row = static_cast<int>(anchor) / 3;
    const int column = static_cast<int>(anchor) % 3;
    float y = r.min.y;
    if (row == 1) y = r.center().y - total * 0.5f;
    if (row == 2) y = r.max.y - total;

    const std::uint32_t col = pack_color(color);
    for_each_text_line(font, pixel_size, begin, end, wrap_width, column != 0,
                       [&](const char* s, const char* e, float w) {
                           float x = r.min.x;
                           if (column == 1) x = r.center().x - w * 0.5f;
                           if (column == 2) x = r.max.x - w;
                           // An empty line draws nothing but still moves y down. Only the drawn
                           // position is floored; y keeps its fraction, so rounding does not add
                           // up over the lines.
                           if (e > s)
                               m_list->AddText(&font, pixel_size,
                                               ImVec2(std::floor(x), std::floor(y)), col, s, e);
                           y += line_height;
                       });
}

void UiPainter::push_clip(const UiRect& r) {
    // True intersects with the clip in force, so a nested clip can only shrink it.
    m_list->PushClipRect(im(r.min), im(r.max), true);
}

void UiPainter::pop_clip() {
    m_list->PopClipRect();
}

} // namespace siren::ui

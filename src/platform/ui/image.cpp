/*
 * Draws an image by narrowing the screen rectangle and the sprite's UV range together and passing
 * both to the painter. Aspect fitting comes first, so a partial fill is measured on the fitted
 * rectangle. A fully transparent colour or an empty fill draws nothing.
 */
#include "platform/ui/image.h"

#include "platform/ui/ui_painter.h"

#include <algorithm>
#include <cmath>

namespace siren::ui {

void Image::draw(UiPainter& painter, const UiRect& rect_in, Vec2 scale) const {
    const Color c = draw_color();
    if (c.a <= 0.0f) return;
    UiRect r = rect_in;
    if (preserve_aspect && !sprite.empty() && sprite.pixel_size.x > 0.0f &&
        sprite.pixel_size.y > 0.0f) {
        // One side shrinks to match: a square sprite in a 200 by 100 rectangle becomes 100 by 100,
        // centred.
        const float aspect = sprite.pixel_size.x / sprite.pixel_size.y;
        Vec2 size = r.size();
        if (size.x > size.y * aspect)
            size.x = size.y * aspect;
        else
            size.y = size.x / aspect;
        const Vec2 center = r.center();
        r = {center - size * 0.5f, center + size * 0.5f};
    }
    const void* texture = sprite.texture.get();
    Vec2 uv0 = sprite.empty() ? Vec2(0.0f) : sprite.uv_min;
    Vec2 uv1 = sprite.empty() ? Vec2(1.0f) : sprite.uv_max;

    if (type == ImageType::Simple) {
        painter.image(texture, r, uv0, uv1, c,
                      std::max(0.0f, corner_radius) * std::min(scale.x, scale.y));
        return;
    }
    // std::clamp would let a NaN through, so non-finite amounts count as 0; even infinity draws
    // nothing.
    const float amount = std::clamp(std::isfinite(fill_amount) ? fill_amount : 0.0f, 0.0f, 1.0f);
    if (amount <= 0.0f) return;
    switch (fill_method) {
    case FillMethod::Horizontal: {
        const float w = r.width() * amount;
        // Cutting the UVs by the same fraction crops the picture instead of squeezing it: at 0.25,
        // a 200 pixel width shows 50 pixels and a quarter of the UV span.
        const float u = (uv1.x - uv0.x) * amount;
        if (fill_origin == 1) {
            r.min.x = r.max.x - w;
            uv0.x = uv1.x - u;
        } else {
            r.max.x = r.min.x + w;
            uv1.x = uv0.x + u;
        }
        painter.image(texture, r, uv0, uv1, c);
        break;
    }
    case FillMethod::Vertical: {
        const float h = r.height() * amount;
        const float v = (uv1.y - uv0.y) * amount;
        if (fill_origin == 1) { // from the top
            r.max.y = r.min.y + h;
            uv1.y = uv0.y + v;
        } else {
            r.min.y = r.max.y - h;
            uv0.y = uv1.y - v;
        }
        painter.image(texture, r, uv0, uv1, c);
        break;
    }
    case FillMethod::Radial360: {
        static constexpr float kStart[4] = {180.0f, 90.0f, 0.0f, 270.0f};
        const float start = kStart[std::clamp(fill_origin, 0, 3)];
        painter.image_radial(texture, r, uv0, uv1, c, amount, start, fill_clockwise);
        break;
    }
    }
}

} // namespace siren::ui

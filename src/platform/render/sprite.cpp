/*
 * Validates and holds a rectangle of a texture, and derives its world size and texture
 * coordinates. The checks all sit in create, so the two getters divide by the scale and the
 * texture's sides without testing them.
 */
#include "platform/render/sprite.h"

#include <cmath>

namespace siren {

std::shared_ptr<Sprite> Sprite::create(std::shared_ptr<Texture> texture, TextureRect rect,
                                       Vec2 pivot, float pixels_per_unit) {
    if (!texture) return nullptr;
    // Tested first because comparisons with NaN are false, so a NaN x or y would slip past the
    // range checks below.
    const bool finite = std::isfinite(rect.x) && std::isfinite(rect.y) &&
                        std::isfinite(rect.width) && std::isfinite(rect.height) &&
                        std::isfinite(pivot.x) && std::isfinite(pivot.y);
    if (!finite || !(pixels_per_unit > 0.0f) || !std::isfinite(pixels_per_unit)) return nullptr;
    if (!(rect.width > 0.0f) || !(rect.height > 0.0f) || rect.x < 0.0f || rect.y < 0.0f)
        return nullptr;
    if (rect.x + rect.width > static_cast<float>(texture->width()) ||
        rect.y + rect.height > static_cast<float>(texture->height()))
        return nullptr;
    auto s = std::make_shared<Sprite>(Key{});
    s->m_texture = std::move(texture);
    s->m_rect = rect;
    s->m_pivot = pivot;
    s->m_pixels_per_unit = pixels_per_unit;
    return s;
}

Vec2 Sprite::world_size() const {
    return Vec2(m_rect.width, m_rect.height) / m_pixels_per_unit;
}

// For a 100 by 200 texture and the rectangle (10, 20, 30, 40), u runs from 0.1 to 0.4 and v from
// (200 - 60) / 200 = 0.7 at the top to 180 / 200 = 0.9 at the bottom.
SpriteUv Sprite::uv() const {
    const float w = static_cast<float>(m_texture->width());
    const float h = static_cast<float>(m_texture->height());
    // Rows are stored top first, so the rectangle's top edge (y + height, counted from the
    // bottom) sits at h - (y + height) rows from the top.
    return {{m_rect.x / w, (h - (m_rect.y + m_rect.height)) / h},
            {(m_rect.x + m_rect.width) / w, (h - m_rect.y) / h}};
}

} // namespace siren

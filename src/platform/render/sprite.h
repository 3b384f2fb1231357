#pragma once
// A sprite: a rectangle of a texture with a pivot, drawn by sprite renderers in the world and by
// UI images on screen.
//
// The rectangle is in texture pixels with its origin at the bottom-left corner of the picture
// and y growing upward, so (0, 0, width, height) is the whole texture. The pivot is a fraction
// of the rectangle: (0, 0) its bottom-left corner, (0.5, 0.5) its centre.

#include "platform/core/math.h"
#include "platform/render/texture.h"

#include <memory>

namespace siren {

/// A rectangle in texture pixels; origin bottom-left, y up.
struct TextureRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

/// Texture coordinates in screen order: v = 0 is the top row of the picture (Dear ImGui's
/// convention, and how textures are uploaded).
struct SpriteUv {
    Vec2 top_left;
    Vec2 bottom_right;
};

class Sprite {
    struct Key {
        explicit Key() = default;
    };

public:
    /// A sprite of `texture` cut to `rect` with `pivot`; `pixels_per_unit` texture pixels make
    /// one metre when drawn in the world. Returns nullptr for a null texture, a rectangle that
    /// is empty, not finite or reaches outside the texture, a pivot that is not finite, or
    /// pixels_per_unit not above zero.
    static std::shared_ptr<Sprite> create(std::shared_ptr<Texture> texture, TextureRect rect,
                                          Vec2 pivot = {0.5f, 0.5f},
                                          float pixels_per_unit = 100.0f);

    explicit Sprite(Key) {}

    const std::shared_ptr<Texture>& texture() const { return m_texture; }
    TextureRect rect() const { return m_rect; }
    Vec2 pivot() const { return m_pivot; }
    float pixels_per_unit() const { return m_pixels_per_unit; }
    /// Size in metres when drawn in the world.
    Vec2 world_size() const;
    /// The rectangle's texture coordinates, top-left and bottom-right corners.
    SpriteUv uv() const;

private:
    std::shared_ptr<Texture> m_texture;
    TextureRect m_rect;
    Vec2 m_pivot{0.5f};
    float m_pixels_per_unit = 100.0f;
};

} // namespace siren

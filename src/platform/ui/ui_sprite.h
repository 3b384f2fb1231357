#pragma once
// The picture an image widget shows: a texture the UI does not know (the renderer's) and the
// region of it to draw.

#include "platform/core/math.h"

#include <memory>

namespace siren::ui {

struct UiSprite {
    /// The texture, kept alive while an image shows it. Opaque to the UI: the draw data hands
    /// `texture.get()` back to the renderer, which knows its type (a render Texture).
    std::shared_ptr<const void> texture;
    Vec2 uv_min{0.0f, 0.0f}; ///< texture coordinates of the top-left corner (v = 0 at the top)
    Vec2 uv_max{1.0f, 1.0f}; ///< of the bottom-right corner
    Vec2 pixel_size{0.0f};   ///< size of the region in texture pixels; used to preserve aspect

    bool empty() const { return texture == nullptr; }
};

} // namespace siren::ui

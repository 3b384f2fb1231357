#pragma once
// What the UI drew in a frame, for the renderer: one list per canvas, in the order to draw them
// (lowest sort order first), each made of Dear ImGui-style vertices, 16-bit indices and
// commands, plus the font atlas picture that text is drawn with.
//
// Converting to the renderer's 2D overlay is a copy: the vertex layout matches ImDrawVert
// (pos, uv, RGBA packed with R in the lowest byte); each command draws `index_count` indices
// from `index_offset`, adding `vertex_offset` to each, with `texture` clipped to `clip_rect`.
// `texture` equals `font.texture` for text and plain shapes (which sample the atlas's white
// texel), and is otherwise the texture of an image's sprite (UiSprite::texture.get()); a null
// texture, should one appear, means plain colour.
//
// Coordinates are pixels, origin top-left, y down, over `display_size`. The spans stay valid
// until the UI's next render phase.

#include "platform/core/math.h"

#include <cstdint>
#include <span>

namespace siren::ui {

struct UiVertex {
    Vec2 pos;
    Vec2 uv;
    std::uint32_t rgba;
};
static_assert(sizeof(UiVertex) == 20, "UiVertex matches ImDrawVert");

struct UiDrawCommand {
    const void* texture = nullptr;
    Vec4 clip_rect{0.0f}; ///< x0, y0, x1, y1 in pixels
    std::uint32_t index_offset = 0;
    std::uint32_t index_count = 0;
    std::uint32_t vertex_offset = 0;
};

struct UiDrawList {
    int sort_order = 0;
    std::span<const UiVertex> vertices;
    std::span<const std::uint16_t> indices;
    std::span<const UiDrawCommand> commands;
};

/// The font atlas: one coverage byte per pixel (white of that alpha), top row first. Never
/// changes after start-up.
struct UiFontImage {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> alpha;
    const void* texture = nullptr; ///< the id that commands drawing with the atlas carry
};

struct UiDrawData {
    Vec2 display_size{0.0f};
    std::span<const UiDrawList> lists;
    UiFontImage font;
    std::size_t vertex_count = 0; ///< over all lists
    std::size_t index_count = 0;
};

} // namespace siren::ui

#pragma once
// The screen overlay format: textured, coloured triangles in pixels with clip rectangles, drawn
// over the 3D scene with alpha blending. Its layout matches Dear ImGui's draw data (ImDrawVert
// is {pos, uv, col}; commands carry a texture, a clip rectangle and index/vertex offsets), so a
// UI built on ImGui copies its lists into one of these.
//
// Coordinates: pixels, origin at the top-left corner of the screen, y down. `display_size` is
// the size the coordinates refer to; the renderer stretches it over the whole output.

#include "platform/core/color.h"
#include "platform/core/math.h"

#include <cstdint>
#include <vector>

namespace siren {

class Texture;

struct Vertex2D {
    Vec2 pos;           ///< pixels, top-left origin
    Vec2 uv;            ///< texture coordinates, v = 0 at the top row of the texture
    std::uint32_t rgba; ///< R in the lowest byte, A in the highest (ImGui's IM_COL32 order)
};
static_assert(sizeof(Vertex2D) == 20, "Vertex2D must match ImDrawVert");

struct DrawCommand2D {
    /// Multiplied with the vertex colours; nullptr draws plain colour. Must stay alive until
    /// the frame it is submitted for has been drawn.
    const Texture* texture = nullptr;
    /// Pixels drawn are limited to x0..x1, y0..y1 (top-left origin, same units as pos).
    Vec4 clip_rect{0.0f, 0.0f, 1e9f, 1e9f};
    std::uint32_t index_offset = 0;  ///< first index of this command
    std::uint32_t index_count = 0;   ///< a multiple of three
    std::uint32_t vertex_offset = 0; ///< added to every index of this command
};

struct DrawList2D {
    /// Size in pixels that vertex positions refer to; zero or negative: the output size.
    Vec2 display_size{0.0f};
    std::vector<Vertex2D> vertices;
    /// Indices, 16-bit unless `wide_indices` is set, in which case indices32 is used instead.
    std::vector<std::uint16_t> indices16;
    std::vector<std::uint32_t> indices32;
    bool wide_indices = false;
    std::vector<DrawCommand2D> commands;

    /// Empties the list, keeping its storage (reusing a list every frame allocates nothing).
    void clear();
    std::size_t index_count() const { return wide_indices ? indices32.size() : indices16.size(); }
    /// Appends an axis-aligned rectangle (two triangles) with one colour and texture
    /// coordinates uv0 (top-left) to uv1 (bottom-right), merged into the last command when its
    /// texture and clip rectangle match.
    void add_rect(Vec2 min, Vec2 max, std::uint32_t rgba, const Texture* texture = nullptr,
                  Vec2 uv0 = {0.0f, 0.0f}, Vec2 uv1 = {1.0f, 1.0f},
                  Vec4 clip_rect = {0.0f, 0.0f, 1e9f, 1e9f});
};

/// Packs a colour (channels clamped to 0..1) into Vertex2D::rgba.
std::uint32_t pack_rgba(Color color);

} // namespace siren

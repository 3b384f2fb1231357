/*
 * Builds overlay geometry one rectangle at a time. add_rect() appends four vertices and six
 * indices, then grows the last command or opens a new one. Indices start out 16-bit and move to
 * indices32 once a command outgrows them.
 */
#include "platform/render/draw_list_2d.h"

#include <cmath>

namespace siren {

namespace {

std::uint32_t channel(float v) {
    if (!(v > 0.0f)) return 0; // NaN too
    if (v >= 1.0f) return 255;
    return static_cast<std::uint32_t>(std::lround(v * 255.0f));
}

} // namespace

// Opaque red packs to 0xff0000ff.
std::uint32_t pack_rgba(Color c) {
    return channel(c.r) | (channel(c.g) << 8) | (channel(c.b) << 16) | (channel(c.a) << 24);
}

// wide_indices keeps its value, so a widened list goes on filling indices32.
void DrawList2D::clear() {
    vertices.clear();
    indices16.clear();
    indices32.clear();
    commands.clear();
}

void DrawList2D::add_rect(Vec2 min, Vec2 max, std::uint32_t rgba, const Texture* texture, Vec2 uv0,
                          Vec2 uv1, Vec4 clip_rect) {
    const std::size_t first_index = index_count();
    // The last test demands that the command's indices end where the new ones begin, since a
    // command draws one unbroken range.
    const bool merge = !commands.empty() && commands.back().texture == texture &&
                       commands.back().clip_rect == clip_rect &&
                       commands.back().index_offset + commands.back().index_count == first_index;
    if (!merge) {
        DrawCommand2D cmd;
        cmd.texture = texture;
        cmd.clip_rect = clip_rect;
        cmd.index_offset = static_cast<std::uint32_t>(first_index);
        cmd.vertex_offset = static_cast<std::uint32_t>(vertices.size());
        commands.push_back(cmd);
    }
    DrawCommand2D& cmd = commands.back();
    // Counted from the command's own first vertex: with vertex_offset 4 and 8 vertices stored,
    // base is 4.
    const std::uint32_t base = static_cast<std::uint32_t>(vertices.size()) - cmd.vertex_offset;
    vertices.push_back({min, uv0, rgba});
    vertices.push_back({{max.x, min.y}, {uv1.x, uv0.y}, rgba});
    vertices.push_back({max, uv1, rgba});
    vertices.push_back({{min.x, max.y}, {uv0.x, uv1.y}, rgba});
    const std::uint32_t idx[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
    // base + 3 is the highest index of the rectangle; 65535 still fits.
    if (wide_indices || base + 3 > 0xffffu) {
        if (!wide_indices) {
            // Out of 16-bit range: widen what is there so every index keeps its meaning.
            indices32.assign(indices16.begin(), indices16.end());
            indices16.clear();
            wide_indices = true;
        }
        indices32.insert(indices32.end(), idx, idx + 6);
    } else {
        for (std::uint32_t i : idx)
            indices16.push_back(static_cast<std::uint16_t>(i));
    }
    cmd.index_count += 6;
}

} // namespace siren

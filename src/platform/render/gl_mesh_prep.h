#pragma once
// What the OpenGL backend works out from a mesh as it uploads it (internal to platform/render
// and its tests): the vertex layout, whether the mesh is flat (every vertex normal is its
// face's, so lighting at the vertices is lighting at every pixel), and the split of long
// triangles, so that what the vertices work out (fog, above all) interpolates closely enough.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace siren::gl_backend {

struct GpuVertex {
    float position[3];
    float normal[3];
    float uv[2];
    std::uint8_t color[4];
};
static_assert(sizeof(GpuVertex) == 36);

/// Measures of a triangle list (indices in threes into `vertices`; a short tail is ignored).
struct MeshShape {
    float longest_edge = 0.0f; ///< of any triangle, in the mesh's units
    bool curved = false;       ///< a vertex normal leans more than kFlatDegrees off its face
};
inline constexpr float kFlatDegrees = 5.0f;
MeshShape measure_shape(const std::vector<GpuVertex>& vertices,
                        const std::vector<std::uint32_t>& indices);

/// Splits triangles in halves, thirds or quarters (at the middle of each edge longer than
/// `max_edge`) until no edge is longer. A new vertex is halfway in every attribute. An edge
/// splits alike in both triangles that share it, whether they share its vertices or only
/// copies at the same positions, so no crack opens. Winding is kept. A mesh that would pass
/// `max_vertices` is left as it came. Returns whether anything was split.
bool split_long_edges(std::vector<GpuVertex>& vertices, std::vector<std::uint32_t>& indices,
                      float max_edge, std::size_t max_vertices);

/// What a split works in, kept between splits: once its storage has grown to the largest mesh,
/// a split allocates nothing (an edge's middle is found in an open-addressed table).
struct SplitScratch {
    std::vector<std::uint32_t> first_indices;
    std::vector<std::uint32_t> out;
    std::vector<std::uint64_t> keys; ///< an edge (its two vertices), or kNoEdge
    std::vector<std::uint32_t> middles;
    static constexpr std::uint64_t kNoEdge = ~std::uint64_t{0};
};
bool split_long_edges(std::vector<GpuVertex>& vertices, std::vector<std::uint32_t>& indices,
                      float max_edge, std::size_t max_vertices, SplitScratch& scratch);

} // namespace siren::gl_backend

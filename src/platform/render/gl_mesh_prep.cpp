#include "platform/render/gl_mesh_prep.h"

#include <algorithm>
#include <cmath>

namespace siren::gl_backend {

namespace {

struct V3 {
    float x, y, z;
};
V3 position(const GpuVertex& v) {
    return {v.position[0], v.position[1], v.position[2]};
}
V3 sub(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float edge(const GpuVertex& a, const GpuVertex& b) {
    const V3 d = sub(position(a), position(b));
    return std::sqrt(dot(d, d));
}

GpuVertex halfway(const GpuVertex& a, const GpuVertex& b) {
    GpuVertex m;
    // (a + b) * 0.5 in each component: the same float whichever end comes first, so two
    // triangles that hold copies of an edge's ends put its middle at the very same place.
    for (int i = 0; i < 3; ++i) {
        m.position[i] = (a.position[i] + b.position[i]) * 0.5f;
        m.normal[i] = (a.normal[i] + b.normal[i]) * 0.5f;
    }
    const float len = std::sqrt(m.normal[0] * m.normal[0] + m.normal[1] * m.normal[1] +
                                m.normal[2] * m.normal[2]);
    if (len > 1e-6f)
        for (float& n : m.normal)
            n /= len;
    for (int i = 0; i < 2; ++i)
        m.uv[i] = (a.uv[i] + b.uv[i]) * 0.5f;
    for (int i = 0; i < 4; ++i)
        m.color[i] = static_cast<std::uint8_t>((a.color[i] + b.color[i] + 1) / 2);
    return m;
}

} // namespace

MeshShape measure_shape(const std::vector<GpuVertex>& vertices,
                        const std::vector<std::uint32_t>& indices) {
    MeshShape shape;
    const float flat_cos = std::cos(kFlatDegrees * 3.14159265f / 180.0f);
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const std::uint32_t i[3] = {indices[t], indices[t + 1], indices[t + 2]};
        if (i[0] >= vertices.size() || i[1] >= vertices.size() || i[2] >= vertices.size()) continue;
        const GpuVertex* v[3] = {&vertices[i[0]], &vertices[i[1]], &vertices[i[2]]};
        for (int k = 0; k < 3; ++k)
            shape.longest_edge = std::max(shape.longest_edge, edge(*v[k], *v[(k + 1) % 3]));
        if (shape.curved) continue;
        const V3 face =
            cross(sub(position(*v[1]), position(*v[0])), sub(position(*v[2]), position(*v[0])));
        const float face_len = std::sqrt(dot(face, face));
        if (!(face_len > 1e-12f)) continue; // degenerate: no face to lean off
        for (const GpuVertex* p : v) {
            const V3 n{p->normal[0], p->normal[1], p->normal[2]};
            const float n_len = std::sqrt(dot(n, n));
            // Either side: our faces wind clockwise, but a mesh may wind either way.
            if (n_len > 1e-6f && std::fabs(dot(n, face)) < flat_cos * n_len * face_len)
                shape.curved = true;
        }
    }
    return shape;
}

bool split_long_edges(std::vector<GpuVertex>& vertices, std::vector<std::uint32_t>& indices,
                      float max_edge, std::size_t max_vertices) {
    SplitScratch scratch;
    return split_long_edges(vertices, indices, max_edge, max_vertices, scratch);
}

bool split_long_edges(std::vector<GpuVertex>& vertices, std::vector<std::uint32_t>& indices,
                      float max_edge, std::size_t max_vertices, SplitScratch& scratch) {
    if (!(max_edge > 0.0f)) return false;
    const std::size_t first_vertices = vertices.size();
    std::vector<std::uint32_t>& first_indices = scratch.first_indices;
    first_indices.assign(indices.begin(), indices.end());
    bool any = false;
    std::vector<std::uint32_t>& out = scratch.out;
    std::vector<std::uint64_t>& keys = scratch.keys;
    std::vector<std::uint32_t>& middles = scratch.middles;
    // Each pass at least halves every long edge; 32 passes take 4 billion metres to one.
    for (int pass = 0; pass < 32; ++pass) {
        out.clear();
        bool split = false;
        const std::size_t triangles = indices.size() / 3;
        out.reserve(indices.size());
        // A pass adds at most one vertex per edge and no more than the limit allows: the table
        // of middles stays at most half full.
        const std::size_t room =
            max_vertices > vertices.size() ? max_vertices - vertices.size() : 0;
        const std::size_t most = std::min(3 * triangles, room);
        std::size_t capacity = 16;
        int bits = 4;
        while (capacity < 2 * most + 2) {
            capacity <<= 1;
            ++bits;
        }
        keys.assign(capacity, SplitScratch::kNoEdge);
        middles.resize(capacity);
        const std::size_t mask = capacity - 1;
        for (std::size_t t = 0; t < triangles; ++t) {
            const std::uint32_t i[3] = {indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]};
            if (i[0] >= vertices.size() || i[1] >= vertices.size() || i[2] >= vertices.size()) {
                out.insert(out.end(), i, i + 3);
                continue;
            }
            // m[k]: the middle of edge k (from corner k to corner k + 1), or none.
            std::int64_t m[3] = {-1, -1, -1};
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t a = i[k], b = i[(k + 1) % 3];
                if (!(edge(vertices[a], vertices[b]) > max_edge)) continue;
                const std::uint64_t key = std::uint64_t{std::min(a, b)} << 32 | std::max(a, b);
                std::size_t slot =
                    static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
                while (keys[slot] != SplitScratch::kNoEdge && keys[slot] != key)
                    slot = (slot + 1) & mask;
                if (keys[slot] == SplitScratch::kNoEdge) {
                    if (vertices.size() >= max_vertices) {
                        // Too many: the mesh goes back as it came (a split stopped halfway
                        // could split an edge on one side and not on the other).
                        vertices.resize(first_vertices);
                        indices.assign(first_indices.begin(), first_indices.end());
                        return false;
                    }
                    const GpuVertex mid = halfway(vertices[a], vertices[b]);
                    vertices.push_back(mid);
                    keys[slot] = key;
                    middles[slot] = static_cast<std::uint32_t>(vertices.size() - 1);
                }
                m[k] = middles[slot];
            }
            const int count = (m[0] >= 0) + (m[1] >= 0) + (m[2] >= 0);
            if (count == 0) {
                out.insert(out.end(), i, i + 3);
                continue;
            }
            split = true;
            auto tri = [&out](std::int64_t a, std::int64_t b, std::int64_t c) {
                out.insert(out.end(), {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b),
                                       static_cast<std::uint32_t>(c)});
            };
            if (count == 3) {
                tri(i[0], m[0], m[2]);
                tri(m[0], i[1], m[1]);
                tri(m[2], m[1], i[2]);
                tri(m[0], m[1], m[2]);
                continue;
            }
            // Turn the corners so that the first split edge starts at corner 0 (for two
            // split edges, the pair that follow each other: 0 and 1).
            int r = 0;
            if (count == 1)
                r = m[0] >= 0 ? 0 : m[1] >= 0 ? 1 : 2;
            else
                r = m[2] < 0 ? 0 : m[0] < 0 ? 1 : 2;
            const std::int64_t a = i[r], b = i[(r + 1) % 3], c = i[(r + 2) % 3];
            const std::int64_t ab = m[r], bc = m[(r + 1) % 3];
            if (count == 1) {
                tri(a, ab, c);
                tri(ab, b, c);
            } else {
                tri(ab, b, bc);
                tri(a, ab, bc);
                tri(a, bc, c);
            }
        }
        if (!split) break;
        any = true;
        indices.swap(out);
    }
    return any;
}

} // namespace siren::gl_backend

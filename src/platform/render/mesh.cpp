/*
 * Holds a mesh's vertex streams and indices in memory, along with bounds and a revision number
 * that tells one state of the contents from another. Each setter replaces one stream and takes a
 * fresh revision, which also makes the cached answer of is_valid() stale. Setters check nothing,
 * so streams may disagree in length while a mesh is being filled. Bounds follow the positions
 * alone.
 */
#include "platform/render/mesh.h"

#include <atomic>
#include <cmath>

namespace siren {

std::uint64_t next_render_revision() {
    // Process-wide so that a mesh allocated where a destroyed one lived never looks like it.
    static std::atomic<std::uint64_t> counter{1};
    // Relaxed order is enough: callers need distinct numbers, and no other data is handed over
    // through the counter.
    return counter.fetch_add(1, std::memory_order_relaxed);
}

void Aabb::encapsulate(Vec3 p) {
    if (is_empty()) {
        min = max = p;
        return;
    }
    min = glm::min(min, p);
    max = glm::max(max, p);
}

void Aabb::encapsulate(const Aabb& b) {
    // An empty box's corners are not real points and would stretch this one.
    if (b.is_empty()) return;
    encapsulate(b.min);
    encapsulate(b.max);
}

bool Aabb::contains(Vec3 p) const {
    return !is_empty() && p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x &&
           p.y <= max.y && p.z <= max.z;
}

Aabb Aabb::transformed(const Mat4& m) const {
    if (is_empty()) return {};
    // Centre and extents form (Arvo): the new extents are |M| times the old ones.
    const Vec3 c = Vec3(m * Vec4(center(), 1.0f));
    const Vec3 e = extents();
    // Taking absolute values keeps the extents positive under rotation. With a quarter turn about
    // z, extents (2, 1, 0) become (1, 2, 0): column 0 adds 2 to y, column 1 adds 1 to x. The
    // translation moves only the centre.
    Vec3 ne(0.0f);
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            ne[row] += std::fabs(m[col][row]) * e[col];
    return {c - ne, c + ne};
}

Mesh::Mesh() : m_revision(next_render_revision()) {}

// The copy takes its own revision, and the cached validity is not carried over.
Mesh::Mesh(const Mesh& other)
    : m_name(other.m_name), m_positions(other.m_positions), m_normals(other.m_normals),
      m_uvs(other.m_uvs), m_colors(other.m_colors), m_bone_weights(other.m_bone_weights),
      m_indices(other.m_indices), m_bounds(other.m_bounds), m_revision(next_render_revision()) {}

Mesh& Mesh::operator=(const Mesh& other) {
    // Self-assignment changes nothing, so the revision stays too.
    if (this == &other) return *this;
    m_name = other.m_name;
    m_positions = other.m_positions;
    m_normals = other.m_normals;
    m_uvs = other.m_uvs;
    m_colors = other.m_colors;
    m_bone_weights = other.m_bone_weights;
    m_indices = other.m_indices;
    m_bounds = other.m_bounds;
    touch();
    return *this;
}

std::shared_ptr<Mesh> Mesh::create(std::string name) {
    auto mesh = std::make_shared<Mesh>();
    mesh->m_name = std::move(name);
    return mesh;
}

void Mesh::touch() {
    m_revision = next_render_revision();
}

void Mesh::set_positions(std::span<const Vec3> positions) {
    m_positions.assign(positions.begin(), positions.end());
    // Start from an empty box, or the old positions would still count. Vertices that no index uses
    // are included.
    m_bounds = {};
    for (const Vec3& p : m_positions)
        m_bounds.encapsulate(p);
    touch();
}

void Mesh::set_positions(std::vector<Vec3>&& positions) {
    m_positions = std::move(positions);
    m_bounds = {};
    for (const Vec3& p : m_positions)
        m_bounds.encapsulate(p);
    touch();
}

void Mesh::set_normals(std::span<const Vec3> normals) {
    m_normals.assign(normals.begin(), normals.end());
    touch();
}
void Mesh::set_normals(std::vector<Vec3>&& normals) {
    m_normals = std::move(normals);
    touch();
}
void Mesh::set_uvs(std::span<const Vec2> uvs) {
    m_uvs.assign(uvs.begin(), uvs.end());
    touch();
}
void Mesh::set_uvs(std::vector<Vec2>&& uvs) {
    m_uvs = std::move(uvs);
    touch();
}
void Mesh::set_colors(std::span<const Color> colors) {
    m_colors.assign(colors.begin(), colors.end());
    touch();
}
void Mesh::set_colors(std::vector<Color>&& colors) {
    m_colors = std::move(colors);
    touch();
}
void Mesh::set_bone_weights(std::span<const BoneWeight> weights) {
    m_bone_weights.assign(weights.begin(), weights.end());
    touch();
}
void Mesh::set_indices(std::span<const std::uint32_t> indices) {
    m_indices.assign(indices.begin(), indices.end());
    touch();
}
void Mesh::set_indices(std::vector<std::uint32_t>&& indices) {
    m_indices = std::move(indices);
    touch();
}

void Mesh::clear() {
    m_positions.clear();
    m_normals.clear();
    m_uvs.clear();
    m_colors.clear();
    m_bone_weights.clear();
    m_indices.clear();
    m_bounds = {};
    touch();
}

// Sums the face normals around each vertex, then normalises. Triangles sharing a vertex are
// smoothed together; a hard edge needs separate vertices at the same position.
void Mesh::recalculate_normals() {
    m_normals.assign(m_positions.size(), Vec3(0.0f));
    const std::size_t n = m_positions.size();
    // Adding to t avoids unsigned wraparound on an empty list. With 7 indices, t takes 0 and 3,
    // and the last index is ignored.
    for (std::size_t t = 0; t + 2 < m_indices.size(); t += 3) {
        const std::uint32_t a = m_indices[t], b = m_indices[t + 1], c = m_indices[t + 2];
        // Indices may not have been validated yet, so a triangle pointing past the positions is
        // skipped.
        if (a >= n || b >= n || c >= n) continue;
        // Unnormalised cross product: its length is twice the area, which is the weight we want.
        const Vec3 face =
            glm::cross(m_positions[b] - m_positions[a], m_positions[c] - m_positions[a]);
        m_normals[a] += face;
        m_normals[b] += face;
        m_normals[c] += face;
    }
    for (Vec3& v : m_normals) {
        const float len = glm::length(v);
        // Vertices without a triangle, or whose faces cancel out, have no direction to normalise
        // and get kUp.
        v = len > 1e-20f ? v / len : kUp;
    }
    touch();
}

bool Mesh::is_valid() const {
    // The index scan runs once per revision, so repeated calls on an unchanged mesh are cheap.
    if (m_checked_revision == m_revision) return m_checked_valid;
    m_checked_revision = m_revision;
    m_checked_valid = check_valid();
    return m_checked_valid;
}

bool Mesh::check_valid() const {
    const std::size_t n = m_positions.size();
    // An empty stream counts as absent; otherwise it needs one entry per position. A cleared mesh
    // therefore passes.
    if (!m_normals.empty() && m_normals.size() != n) return false;
    if (!m_uvs.empty() && m_uvs.size() != n) return false;
    if (!m_colors.empty() && m_colors.size() != n) return false;
    if (!m_bone_weights.empty() && m_bone_weights.size() != n) return false;
    if (m_indices.size() % 3 != 0) return false;
    for (std::uint32_t i : m_indices)
        if (i >= n) return false;
    return true;
}

} // namespace siren

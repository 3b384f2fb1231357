/*
 * Stores triangle data only after checking all of it, and raises the version on success and
 * failure alike, so that users notice either.
 */
#include "platform/physics/collision_mesh.h"

#include <cmath>

namespace siren {

bool CollisionMesh::set(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices) {
    bool ok = indices.size() % 3 == 0;
    for (std::size_t i = 0; ok && i < indices.size(); ++i)
        ok = indices[i] < vertices.size();
    Vec3 lo{0.0f};
    Vec3 hi{0.0f};
    for (std::size_t i = 0; ok && i < vertices.size(); ++i) {
        const Vec3 v = vertices[i];
        ok = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
        // The first vertex seeds the box. Starting from zero would stretch it to the origin:
        // vertices at x 5 and 7 must give 5..7, not 0..7.
        lo = i == 0 ? v : glm::min(lo, v);
        hi = i == 0 ? v : glm::max(hi, v);
    }
    if (!ok) {
        clear();
        return false;
    }
    m_vertices = std::move(vertices);
    m_indices = std::move(indices);
    m_bounds = Bounds::from_min_max(lo, hi);
    ++m_version;
    return true;
}

void CollisionMesh::clear() {
    m_vertices.clear();
    m_indices.clear();
    m_bounds = {};
    ++m_version;
}

} // namespace siren

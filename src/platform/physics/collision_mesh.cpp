/*
 * Checks triangle data before publishing it as a fresh shared block, so rejected input is never
 * visible to readers. The version rises on success and on failure alike.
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
        // The first vertex seeds both corners; otherwise a mesh far from the origin would get a
        // box that also reaches to zero.
        lo = i == 0 ? v : glm::min(lo, v);
        hi = i == 0 ? v : glm::max(hi, v);
    }
    if (!ok) {
        clear();
        return false;
    }
    m_data = std::make_shared<const Data>(Data{std::move(vertices), std::move(indices)});
    m_bounds = Bounds::from_min_max(lo, hi);
    ++m_version;
    return true;
}

// Lets a new or cleared mesh be read without a null check.
const std::shared_ptr<const CollisionMesh::Data>& CollisionMesh::no_data() {
    static const std::shared_ptr<const Data> empty = std::make_shared<const Data>();
    return empty;
}

void CollisionMesh::clear() {
    m_data = no_data();
    m_bounds = {};
    ++m_version;
}

} // namespace siren

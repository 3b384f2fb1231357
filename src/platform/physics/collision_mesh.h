#pragma once
// A triangle mesh for mesh colliders: vertex positions and triangle indices. Share one mesh
// between any number of MeshColliders through std::shared_ptr; the world builds its collision
// tree once per mesh (and per change) and shares it.

#include "platform/physics/bounds.h"

#include <cstdint>
#include <vector>

namespace siren {

class CollisionMesh {
public:
    CollisionMesh() = default;

    /// Replaces the contents. `indices` holds three vertex indices per triangle. Returns false and
    /// leaves the mesh empty when the index count is not a multiple of 3, an index is out of
    /// range or a position is not finite.
    bool set(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices);
    /// Empties the mesh (a collider with an empty mesh has no shape).
    void clear();

    const std::vector<Vec3>& vertices() const { return m_vertices; }
    const std::vector<std::uint32_t>& indices() const { return m_indices; }
    std::size_t triangle_count() const { return m_indices.size() / 3; }
    bool empty() const { return m_indices.empty(); }
    /// Box around all vertices in the mesh's own coordinates.
    Bounds local_bounds() const { return m_bounds; }
    /// Grows by one at every change; colliders using the mesh pick the change up at the next step.
    std::uint64_t version() const { return m_version; }

private:
    std::vector<Vec3> m_vertices;
    std::vector<std::uint32_t> m_indices;
    Bounds m_bounds;
    std::uint64_t m_version = 0;
};

} // namespace siren

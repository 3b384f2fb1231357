#pragma once
// A triangle mesh for mesh colliders: vertex positions and triangle indices. Share one mesh
// between any number of MeshColliders through std::shared_ptr; the world builds its collision
// tree once per mesh (and per change) and shares it.

#include "platform/physics/bounds.h"

#include <cstdint>
#include <memory>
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

    /// The positions and triangles as one block that never changes: a change of the mesh makes
    /// a new block, so that a holder of the old one (the physics world's collision tree, which
    /// reads the block in place instead of keeping a copy) still reads what it was built from.
    struct Data {
        std::vector<Vec3> vertices;
        std::vector<std::uint32_t> indices;
    };
    const std::vector<Vec3>& vertices() const { return m_data->vertices; }
    const std::vector<std::uint32_t>& indices() const { return m_data->indices; }
    const std::shared_ptr<const Data>& data() const { return m_data; }
    std::size_t triangle_count() const { return m_data->indices.size() / 3; }
    bool empty() const { return m_data->indices.empty(); }
    /// Box around all vertices in the mesh's own coordinates.
    Bounds local_bounds() const { return m_bounds; }
    /// Grows by one at every change; colliders using the mesh pick the change up at the next step.
    std::uint64_t version() const { return m_version; }

private:
    static const std::shared_ptr<const Data>& no_data();
    std::shared_ptr<const Data> m_data = no_data();
    Bounds m_bounds;
    std::uint64_t m_version = 0;
};

} // namespace siren

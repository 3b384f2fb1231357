#pragma once

#include "platform/physics/collider.h"
#include "platform/physics/collision_mesh.h"

#include <memory>

namespace siren {

/// A collider made from a triangle mesh. A concave (default) mesh collider is for static objects
/// and kinematic bodies; on a dynamic body it is left out of the shape (with an error line), unless
/// it is marked convex, in which case the convex hull of its vertices is used.
class MeshCollider final : public Collider {
public:
    ColliderShape shape() const override { return ColliderShape::Mesh; }

    const std::shared_ptr<const CollisionMesh>& shared_mesh() const { return m_mesh; }
    /// Sets the mesh (null: no shape). The mesh may be shared with other colliders; changes made
    /// to it later through CollisionMesh::set are picked up at the next physics step.
    void set_shared_mesh(std::shared_ptr<const CollisionMesh> mesh) {
        m_mesh = std::move(mesh);
        shape_changed();
    }
    bool convex() const { return m_convex; }
    void set_convex(bool convex) {
        m_convex = convex;
        shape_changed();
    }

private:
    std::shared_ptr<const CollisionMesh> m_mesh;
    bool m_convex = false;
};

} // namespace siren

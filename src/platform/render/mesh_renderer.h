#pragma once
// Draws a mesh with a material at its object's placement.

#include "platform/render/renderer.h"

#include <memory>

namespace siren {

class MeshRenderer final : public Renderer {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material);

    /// The mesh drawn, in the object's local space; nullptr or an invalid mesh draws nothing.
    const std::shared_ptr<Mesh>& mesh() const { return m_mesh; }
    void set_mesh(std::shared_ptr<Mesh> mesh) { m_mesh = std::move(mesh); }

    /// Marks the object as static geometry: a StaticBatch above it may merge this mesh with
    /// others of the same look, after which this renderer is disabled. Promise that neither
    /// the placement, the mesh nor the material changes once merged.
    bool static_batching() const { return m_static_batching; }
    void set_static_batching(bool on) { m_static_batching = on; }

protected:
    const Mesh* prepare_mesh() override { return m_mesh.get(); }

private:
    std::shared_ptr<Mesh> m_mesh;
    bool m_static_batching = false;
};

} // namespace siren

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

protected:
    const Mesh* prepare_mesh() override { return m_mesh.get(); }

private:
    std::shared_ptr<Mesh> m_mesh;
};

} // namespace siren

/*
 * Keeps the given mesh and hands the material on through set_shared_material.
 */
#include "platform/render/mesh_renderer.h"

namespace siren {

MeshRenderer::MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material)
    : m_mesh(std::move(mesh)) {
    set_shared_material(std::move(material));
}

} // namespace siren

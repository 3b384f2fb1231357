/*
 * Gathers many meshes into one by appending to parallel arrays. Positions, normals and colours
 * grow together, one entry each per vertex, and the indices point into them; build hands the
 * result to make_mesh.
 */
#include "content/maps/mesh_batch.h"

#include "platform/render/mesh_builders.h"

namespace siren::roam {

void MeshBatch::add(const Mesh& mesh, const Mat4& placement, Color colour) {
    const auto base = static_cast<std::uint32_t>(m_positions.size());
    // The inverse transpose keeps normals square to the surface under uneven scaling. A placement
    // with a zero scale has no inverse.
    const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(placement)));
    const auto& normals = mesh.normals();
    for (std::size_t i = 0; i < mesh.positions().size(); ++i) {
        m_positions.push_back(Vec3(placement * Vec4(mesh.positions()[i], 1.0f)));
        const Vec3 n = i < normals.size() ? normals[i] : kUp;
        m_normals.push_back(glm::normalize(normal_matrix * n));
        m_colours.push_back(colour);
    }
    // Shifted past the vertices already held: with base 8, index 2 becomes 10.
    for (std::uint32_t index : mesh.indices())
        m_indices.push_back(base + index);
}

void MeshBatch::add_box(Vec3 centre, Vec3 size, Color colour, float yaw) {
    static const std::shared_ptr<Mesh> unit = make_box({1.0f, 1.0f, 1.0f});
    // Scales first, then turns, so size runs along the box's own axes.
    const Mat4 m = glm::translate(Mat4(1.0f), centre) * glm::mat4_cast(angle_axis(yaw, kUp)) *
                   glm::scale(Mat4(1.0f), size);
    add(*unit, m, colour);
}

void MeshBatch::add_quad(Vec3 a0, Vec3 a1, Vec3 b0, Vec3 b1, Color colour) {
    const auto base = static_cast<std::uint32_t>(m_positions.size());
    for (Vec3 p : {a0, a1, b0, b1}) {
        m_positions.push_back(p);
        m_normals.push_back(kUp);
        m_colours.push_back(colour);
    }
    // Both triangles share the edge a1-b0 and wind the same way.
    m_indices.insert(m_indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
}

std::shared_ptr<Mesh> MeshBatch::build() const {
    if (m_indices.empty()) return nullptr;
    auto mesh = make_mesh(m_positions, m_indices, m_normals);
    if (mesh) mesh->set_colors(m_colours);
    return mesh;
}

} // namespace siren::roam

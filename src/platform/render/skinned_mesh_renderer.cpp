/*
 * Deforms a mesh on the CPU by blending bone matrices for each vertex. Drawing enters through
 * prepare_mesh and filling a caller's mesh through bake_mesh; both ask has_skin first, then run
 * update_skin_matrices and then skin, which reads the m_skin left by the step before. The matrices
 * and scratch arrays are mutable members shared by both paths, so two calls on one renderer must
 * not overlap, even though bake_mesh is const.
 */
#include "platform/render/skinned_mesh_renderer.h"

#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace siren {

void SkinnedMeshRenderer::set_bones(std::span<Transform* const> bones) {
    m_bones.clear();
    // A null transform still takes a slot, because vertex weights address bones by position and
    // dropping one would shift the later indices.
    for (Transform* t : bones)
        m_bones.emplace_back(t ? &t->game_object() : nullptr);
}

Transform* SkinnedMeshRenderer::bone(std::size_t i) const {
    if (i >= m_bones.size()) return nullptr;
    GameObject* o = m_bones[i].get();
    return o ? &o->transform() : nullptr;
}

void SkinnedMeshRenderer::set_bind_poses(std::span<const Mat4> bind_poses) {
    m_bind_poses.assign(bind_poses.begin(), bind_poses.end());
}

void SkinnedMeshRenderer::bind_current_pose() {
    const Mat4& to_world = transform().local_to_world();
    m_bind_poses.resize(m_bones.size());
    for (std::size_t i = 0; i < m_bones.size(); ++i) {
        Transform* b = bone(i);
        // With renderer matrix W and bone matrix B this stores inverse(B) * W, so
        // update_skin_matrices yields inverse(W) * B * inverse(B) * W, the identity, until
        // something moves.
        m_bind_poses[i] = b ? b->world_to_local() * to_world : Mat4(1.0f);
    }
}

bool SkinnedMeshRenderer::has_skin() const {
    // skin() reads weights[v] for each position without a bounds check, so a count that differs
    // from the vertex count has to be treated as no skin.
    return m_mesh && !m_mesh->bone_weights().empty() &&
           m_mesh->bone_weights().size() == m_mesh->vertex_count();
}

void SkinnedMeshRenderer::update_skin_matrices() const {
    const Mat4 to_local = transform().world_to_local();
    const std::size_t n = m_bones.size();
    m_skin.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        Transform* b = bone(i);
        // Applied right to left: mesh space to the bone's bind space, out to the world by the
        // bone's present placement, then back into the renderer's space.
        m_skin[i] = (b && i < m_bind_poses.size())
                        ? to_local * b->local_to_world() * m_bind_poses[i]
                        : Mat4(1.0f);
    }
}

void SkinnedMeshRenderer::skin(Mesh& out, bool copy_static) const {
    const Mesh& src = *m_mesh;
    const auto& pos = src.positions();
    const auto& nor = src.normals();
    const auto& weights = src.bone_weights();
    const std::size_t n = pos.size();
    m_scratch_positions.resize(n);
    m_scratch_normals.resize(nor.size());
    for (std::size_t v = 0; v < n; ++v) {
        const BoneWeight& bw = weights[v];
        Mat4 m(0.0f);
        float total = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const float w = bw.weight[static_cast<std::size_t>(k)];
            // Written as a negation so that a NaN weight is skipped together with zero and
            // negative ones.
            if (!(w > 0.0f)) continue;
            const std::size_t bi = bw.bone[static_cast<std::size_t>(k)];
            m += (bi < m_skin.size() ? m_skin[bi] : Mat4(1.0f)) * w;
            total += w;
        }
        // Weights need not sum to one: 0.5 and 0.25 give a total of 0.75 and act as 2/3 and 1/3.
        // With no positive weight the vertex keeps its rest position.
        if (total > 0.0f)
            m /= total;
        else
            m = Mat4(1.0f);
        m_scratch_positions[v] = Vec3(m * Vec4(pos[v], 1.0f));
        if (v < nor.size()) {
            const Vec3 nn = glm::mat3(m) * nor[v];
            const float len = glm::length(nn);
            m_scratch_normals[v] = len > 1e-12f ? nn / len : nor[v];
        }
    }
    out.set_positions(m_scratch_positions);
    out.set_normals(m_scratch_normals);
    if (copy_static) {
        out.set_uvs(src.uvs());
        out.set_colors(src.colors());
        out.set_indices(src.indices());
        out.set_bone_weights({});
    }
}

bool SkinnedMeshRenderer::bake_mesh(Mesh& out) const {
    if (!m_mesh) {
        out.clear();
        return false;
    }
    if (&out == m_mesh.get()) return false; // baking a mesh into itself would lose the rest pose
    if (!has_skin()) {
        out.set_positions(m_mesh->positions());
        out.set_normals(m_mesh->normals());
        out.set_uvs(m_mesh->uvs());
        out.set_colors(m_mesh->colors());
        out.set_indices(m_mesh->indices());
        out.set_bone_weights({});
        return false;
    }
    update_skin_matrices();
    skin(out, true);
    return true;
}

const Mesh* SkinnedMeshRenderer::prepare_mesh() {
    if (!m_mesh) return nullptr;
    if (!has_skin()) return m_mesh.get();
    update_skin_matrices();
    // Texture coordinates, colours and indices do not depend on the pose, so they are copied again
    // only when the source mesh's revision differs from the one last deformed.
    const bool new_source = m_deformed_from != m_mesh->revision();
    // An unchanged pose keeps the deformed mesh (and its revision), so nothing is uploaded.
    if (new_source || m_skin != m_drawn_skin) {
        skin(*m_deformed, new_source);
        m_deformed_from = m_mesh->revision();
        m_drawn_skin = m_skin;
    }
    return m_deformed.get();
}

} // namespace siren

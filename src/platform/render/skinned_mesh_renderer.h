#pragma once
// Draws a mesh deformed by bones (skinning on the CPU, once per frame while enabled).
//
// Vertex v with bone weights {(b_k, w_k)} is drawn at
//     sum_k w_k * S_{b_k} * v / sum_k w_k,   S_i = world_to_local(renderer) * local_to_world(bone
//     i)
//                                                  * bind_pose_i
// so a bone that sits where it was bound leaves its vertices where the mesh has them. A bone
// index without a live bone transform or without a bind pose counts as unmoved.

#include "platform/render/renderer.h"
#include "platform/scene/object.h"

#include <memory>
#include <span>
#include <vector>

namespace siren {

class GameObject;
class Transform;

class SkinnedMeshRenderer final : public Renderer {
public:
    /// The rest mesh with one BoneWeight per vertex; a mesh without bone weights is drawn as
    /// it is.
    const std::shared_ptr<Mesh>& shared_mesh() const { return m_mesh; }
    void set_shared_mesh(std::shared_ptr<Mesh> mesh) { m_mesh = std::move(mesh); }

    /// The bone transforms; BoneWeight::bone indexes this list. Destroyed bones read as unmoved.
    void set_bones(std::span<Transform* const> bones);
    std::size_t bone_count() const { return m_bones.size(); }
    /// Bone i, or nullptr when out of range or destroyed.
    Transform* bone(std::size_t i) const;

    /// Bind pose i: from the mesh's space (the renderer's local space at bind time) into bone
    /// i's local space at bind time.
    void set_bind_poses(std::span<const Mat4> bind_poses);
    const std::vector<Mat4>& bind_poses() const { return m_bind_poses; }
    /// Makes the current placement of the bones (relative to the renderer) their rest pose.
    void bind_current_pose();

    /// Writes the current deformed pose into `out`, in this renderer's local space: positions
    /// and normals deformed, texture coordinates, colours and triangles copied, no bone weights.
    /// Without a mesh `out` is cleared; a mesh without usable bone weights is copied undeformed.
    /// Returns true when the pose was deformed by bones. Refilling the same `out` every frame
    /// allocates nothing.
    bool bake_mesh(Mesh& out) const;

protected:
    const Mesh* prepare_mesh() override;

private:
    bool has_skin() const;
    /// Fills m_skin with S_i for every bone index.
    void update_skin_matrices() const;
    void skin(Mesh& out, bool copy_static) const;

    std::shared_ptr<Mesh> m_mesh;
    std::vector<Ref<GameObject>> m_bones;
    std::vector<Mat4> m_bind_poses;

    // Per-frame state, reused so steady frames allocate nothing.
    mutable std::vector<Mat4> m_skin;
    mutable std::vector<Vec3> m_scratch_positions;
    mutable std::vector<Vec3> m_scratch_normals;
    std::shared_ptr<Mesh> m_deformed = Mesh::create("SkinnedPose");
    std::uint64_t m_deformed_from = 0; // revision of m_mesh the deformed copy was made from
    std::vector<Mat4> m_drawn_skin;    // matrices of the pose last drawn
};

} // namespace siren

#pragma once
// Many small pieces of scenery (trees, rocks, windows, road lines) merged into one mesh with
// vertex colours, so that a whole patch of a map is one draw and one culling test.

#include "platform/core/color.h"
#include "platform/core/math.h"
#include "platform/render/mesh.h"

#include <memory>
#include <vector>

namespace siren::roam {

class MeshBatch {
public:
    /// Adds `mesh` placed by `placement` (translation, rotation, scale), coloured `colour`.
    void add(const Mesh& mesh, const Mat4& placement, Color colour);
    /// A box of `size` centred at `centre`, turned `yaw` degrees.
    void add_box(Vec3 centre, Vec3 size, Color colour, float yaw = 0.0f);
    /// A quad facing up: a0-a1 one long edge, b0-b1 the other (a0 beside b0).
    void add_quad(Vec3 a0, Vec3 a1, Vec3 b0, Vec3 b1, Color colour);
    bool empty() const { return m_indices.empty(); }
    std::size_t vertex_count() const { return m_positions.size(); }
    /// The merged mesh, or nullptr when nothing was added.
    std::shared_ptr<Mesh> build() const;

private:
    std::vector<Vec3> m_positions;
    std::vector<Vec3> m_normals;
    std::vector<Color> m_colours;
    std::vector<std::uint32_t> m_indices;
};

} // namespace siren::roam

/*
 * Merges static meshes that look alike and lie near each other into fewer meshes, once, when the
 * component starts. on_start filters the renderers below the root, sorts them into groups by
 * LookKey, and for each group of two or more has append bake the members' vertices into the root's
 * space. The result goes on a new child object and the source renderers are switched off. Later
 * movement of a single member therefore no longer shows, while the merged child follows the root.
 */
#include "platform/render/static_batch.h"

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace siren {

namespace {

/// What must be equal for two renderers to share a draw: everything the backend reads from
/// the material and the renderer, and the grid cell.
struct LookKey {
    int shader, blend;
    float r, g, b, a, er, eg, eb, smoothness;
    const void* texture;
    bool cast, receive;
    int cell_x, cell_z;

    // Both sides of the ordering come from here, so a field added to the struct but not to this
    // list would not keep different looks apart. The texture is compared by address, not by
    // content.
    auto tie() const {
        return std::tie(shader, blend, r, g, b, a, er, eg, eb, smoothness, texture, cast, receive,
                        cell_x, cell_z);
    }
    bool operator<(const LookKey& o) const { return tie() < o.tie(); }
};

// Members agree on the values in the key but may hold different material objects; the group takes
// the first one's object for the merged renderer.
struct Group {
    std::shared_ptr<Material> material;
    bool cast = true, receive = true;
    std::vector<MeshRenderer*> members;
};

void append(std::vector<Vec3>& pos, std::vector<Vec3>& nor, std::vector<Vec2>& uvs,
            std::vector<Color>& col, std::vector<std::uint32_t>& idx, const Mesh& m,
            const Mat4& to_root) {
    // Taken before any vertex is added, so it is the offset of this mesh's indices: after 24
    // earlier vertices, index 3 becomes 27.
    const auto base = static_cast<std::uint32_t>(pos.size());
    // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2, 1, 1),
    // normal (1, 1, 0) becomes (0.5, 1, 0) before it is normalised.
    const glm::mat3 normal_matrix = glm::inverseTranspose(glm::mat3(to_root));
    for (std::size_t i = 0; i < m.positions().size(); ++i) {
        pos.push_back(Vec3(to_root * Vec4(m.positions()[i], 1.0f)));
        const Vec3 n = m.normals().empty() ? kUp : m.normals()[i];
        const Vec3 tn = normal_matrix * n;
        const float len = glm::length(tn);
        nor.push_back(len > 1e-8f ? tn / len : kUp);
        // Missing attributes are filled with defaults, since the merged arrays must stay parallel
        // even when some members have no texture coordinates, colours or normals.
        uvs.push_back(m.uvs().empty() ? Vec2(0.0f) : m.uvs()[i]);
        col.push_back(m.colors().empty() ? Color::white() : m.colors()[i]);
    }
    // A mirroring placement turns the triangles' winding around; turn it back.
    const bool mirrored = glm::determinant(glm::mat3(to_root)) < 0.0f;
    const auto& src = m.indices();
    // The bound drops an incomplete triangle at the end of the index list.
    for (std::size_t t = 0; t + 2 < src.size(); t += 3) {
        idx.push_back(base + src[t]);
        idx.push_back(base + (mirrored ? src[t + 2] : src[t + 1]));
        idx.push_back(base + (mirrored ? src[t + 1] : src[t + 2]));
    }
}

} // namespace

void StaticBatch::on_start() {
    std::vector<MeshRenderer*> found;
    game_object().get_all_in_children<MeshRenderer>(found);
    const Mat4 root_from_world = transform().world_to_local();
    // A zero, negative or NaN size falls back to 40, as the cell size is a divisor below.
    const float cell = m_settings.cell_size > 0.0f ? m_settings.cell_size : 40.0f;

    std::map<LookKey, Group> groups;
    for (MeshRenderer* r : found) {
        if (!r->static_batching() || !r->is_active_and_enabled()) continue;
        const std::shared_ptr<Mesh>& mesh = r->mesh();
        const std::shared_ptr<Material>& mat = r->shared_material();
        if (!mesh || !mat || !mesh->is_valid() || mesh->triangle_count() == 0) continue;
        // append carries no bone weights over, so a skinned mesh would be frozen in its rest pose.
        if (mat->is_transparent() || !mesh->bone_weights().empty()) continue;
        const Aabb bounds = mesh->bounds().transformed(r->transform().local_to_world());
        const Vec3 c = bounds.center();
        if (!std::isfinite(c.x) || !std::isfinite(c.z)) continue;
        const Color col = mat->color(), em = mat->emission_color();
        // The cell comes from the centre of the world bounds, so a mesh crossing a border belongs
        // to one cell only. floor keeps cells equally wide around zero: with 40 metre cells, x =
        // -5 gives -1 and x = 5 gives 0, where plain truncation would put both in 0.
        const LookKey key{static_cast<int>(mat->shader()),
                          static_cast<int>(mat->blend_mode()),
                          col.r,
                          col.g,
                          col.b,
                          col.a,
                          em.r,
                          em.g,
                          em.b,
                          mat->smoothness(),
                          mat->texture().get(),
                          r->cast_shadows(),
                          r->receive_shadows(),
                          static_cast<int>(std::floor(c.x / cell)),
                          static_cast<int>(std::floor(c.z / cell))};
        Group& g = groups[key];
        // operator[] has just made an empty group if the key is new; the null material marks that
        // case.
        if (!g.material) {
            g.material = mat;
            g.cast = r->cast_shadows();
            g.receive = r->receive_shadows();
        }
        g.members.push_back(r);
    }

    Engine& e = engine();
    for (auto& [key, g] : groups) {
        // A lone renderer stays enabled and goes on drawing its own mesh.
        if (g.members.size() < 2) continue; // nothing to gain
        auto merged = Mesh::create("StaticBatch");
        std::vector<Vec3> pos, nor;
        std::vector<Vec2> uvs;
        std::vector<Color> col;
        std::vector<std::uint32_t> idx;
        std::size_t vertex_count = 0, index_count = 0;
        for (const MeshRenderer* r : g.members) {
            vertex_count += r->mesh()->positions().size();
            index_count += r->mesh()->indices().size();
        }
        pos.reserve(vertex_count);
        nor.reserve(vertex_count);
        uvs.reserve(vertex_count);
        col.reserve(vertex_count);
        idx.reserve(index_count);
        for (MeshRenderer* r : g.members)
            append(pos, nor, uvs, col, idx, *r->mesh(),
                   root_from_world * r->transform().local_to_world());
        merged->set_positions(std::move(pos));
        merged->set_normals(std::move(nor));
        merged->set_uvs(std::move(uvs));
        merged->set_colors(std::move(col));
        merged->set_indices(std::move(idx));
        GameObject& o = e.create_object("StaticBatch", &transform());
        auto& mr = o.add<MeshRenderer>(merged, g.material);
        mr.set_cast_shadows(g.cast);
        mr.set_receive_shadows(g.receive);
        // Without this the members would be drawn a second time on top of the merged mesh.
        for (MeshRenderer* r : g.members)
            r->set_enabled(false);
        m_merged += static_cast<int>(g.members.size());
        ++m_batches;
    }
}

} // namespace siren

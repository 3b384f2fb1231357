#pragma once
// A triangle mesh: vertex positions with optional normals, texture coordinates, colours and bone
// weights, and a triangle index list. Meshes are plain data shared through std::shared_ptr; the
// renderer uploads a mesh again whenever its revision changes.
//
// Winding: a triangle is front-facing when its corners run clockwise as seen from the front. In
// our left-handed axes cross(b - a, c - a) then points out of the front face.

#include "platform/core/color.h"
#include "platform/core/math.h"
#include "platform/render/render_life.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace siren {

/// An axis-aligned box. A default box is empty (min above max) until a point is added.
struct Aabb {
    Vec3 min{1.0f};
    Vec3 max{-1.0f};

    static Aabb from_center_size(Vec3 center, Vec3 size) {
        return {center - size * 0.5f, center + size * 0.5f};
    }
    bool is_empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
    Vec3 center() const { return is_empty() ? Vec3(0.0f) : (min + max) * 0.5f; }
    Vec3 size() const { return is_empty() ? Vec3(0.0f) : max - min; }
    Vec3 extents() const { return size() * 0.5f; }
    void encapsulate(Vec3 p);
    void encapsulate(const Aabb& b);
    bool contains(Vec3 p) const;
    /// The box around this box after `m` (an affine transform) is applied to it.
    Aabb transformed(const Mat4& m) const;
};

/// Up to four bone influences of one vertex. Weights need not sum to one: skinning normalises
/// them, and a vertex whose weights sum to zero stays where the mesh puts it.
struct BoneWeight {
    std::array<std::uint16_t, 4> bone{0, 0, 0, 0};
    std::array<float, 4> weight{0.0f, 0.0f, 0.0f, 0.0f};
};

class Mesh {
public:
    Mesh();
    /// A copy has the same data and a revision of its own.
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    ~Mesh() = default;

    /// An empty mesh owned by a shared pointer (how renderers and colliders hold meshes).
    static std::shared_ptr<Mesh> create(std::string name = {});

    const std::string& name() const { return m_name; }
    void set_name(std::string name) { m_name = std::move(name); }

    const std::vector<Vec3>& positions() const { return m_positions; }
    /// Empty, or one per position.
    const std::vector<Vec3>& normals() const { return m_normals; }
    /// Empty, or one per position. (0, 0) is the bottom-left of a texture, v grows upward.
    const std::vector<Vec2>& uvs() const { return m_uvs; }
    /// Empty, or one per position; multiplied with the material colour.
    const std::vector<Color>& colors() const { return m_colors; }
    /// Empty, or one per position (skinned meshes).
    const std::vector<BoneWeight>& bone_weights() const { return m_bone_weights; }
    /// Three indices per triangle into the vertex arrays.
    const std::vector<std::uint32_t>& indices() const { return m_indices; }

    std::size_t vertex_count() const { return m_positions.size(); }
    std::size_t triangle_count() const { return m_indices.size() / 3; }

    /// Replaces the positions and recomputes the bounds. Storage is reused, so refilling a mesh
    /// of the same size every frame does not allocate.
    void set_positions(std::span<const Vec3> positions);
    void set_positions(std::vector<Vec3>&& positions);
    void set_normals(std::span<const Vec3> normals);
    void set_normals(std::vector<Vec3>&& normals);
    void set_uvs(std::span<const Vec2> uvs);
    void set_uvs(std::vector<Vec2>&& uvs);
    void set_colors(std::span<const Color> colors);
    void set_colors(std::vector<Color>&& colors);
    void set_bone_weights(std::span<const BoneWeight> weights);
    void set_indices(std::span<const std::uint32_t> indices);
    void set_indices(std::vector<std::uint32_t>&& indices);
    /// Removes all vertices and triangles (keeps the name).
    void clear();

    /// Smooth normals from the triangles, weighted by triangle area. Vertices not used by any
    /// triangle get (0, 1, 0).
    void recalculate_normals();
    /// The box around the positions; recomputed by set_positions, so only needed after nothing.
    const Aabb& bounds() const { return m_bounds; }

    /// True when the optional arrays are empty or match the vertex count, the index count is a
    /// multiple of three and every index is in range. The renderer draws only valid meshes.
    bool is_valid() const;

    /// Changes with every modification; unique across all meshes of the process.
    std::uint64_t revision() const { return m_revision; }
    /// A reference that expires when this mesh dies: how a renderer's cache of uploads tells a
    /// mesh that went undrawn from one that is gone. (Made on first ask; a copy has its own.)
    std::weak_ptr<const void> life() const { return m_life.get(); }

private:
    void touch();
    bool check_valid() const;

    std::string m_name;
    std::vector<Vec3> m_positions;
    std::vector<Vec3> m_normals;
    std::vector<Vec2> m_uvs;
    std::vector<Color> m_colors;
    std::vector<BoneWeight> m_bone_weights;
    std::vector<std::uint32_t> m_indices;
    Aabb m_bounds;
    std::uint64_t m_revision;
    RenderLife m_life;
    // is_valid() is asked every frame; the answer is kept until the next change.
    mutable std::uint64_t m_checked_revision = 0;
    mutable bool m_checked_valid = false;
};

/// The next process-wide revision stamp (meshes and textures use it to tell versions apart).
std::uint64_t next_render_revision();

} // namespace siren

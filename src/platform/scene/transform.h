#pragma once
// The placement of a scene object: local position, rotation and scale relative to its parent.
// World values are derived through the parent chain and cached until something above changes.

#include "platform/core/math.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace siren {

class GameObject;

enum class Space { Self, World };

class Transform {
public:
    explicit Transform(GameObject& owner) : m_owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& game_object() const { return *m_owner; }

    Vec3 local_position() const { return m_local_position; }
    Quat local_rotation() const { return m_local_rotation; }
    Vec3 local_scale() const { return m_local_scale; }
    void set_local_position(Vec3 p);
    void set_local_rotation(Quat q);
    void set_local_scale(Vec3 s);
    /// Local Euler angles in degrees, each read back in [0, 360).
    Vec3 local_euler_angles() const { return euler_from_quat(m_local_rotation); }
    void set_local_euler_angles(Vec3 degrees) { set_local_rotation(quat_from_euler(degrees)); }

    Vec3 position() const;
    Quat rotation() const;
    /// World scale, ignoring any shear from rotated, non-uniformly scaled parents.
    Vec3 lossy_scale() const;
    void set_position(Vec3 world);
    void set_rotation(Quat world);
    void set_position_and_rotation(Vec3 world_position, Quat world_rotation);
    Vec3 euler_angles() const { return euler_from_quat(rotation()); }
    void set_euler_angles(Vec3 degrees) { set_rotation(quat_from_euler(degrees)); }

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }

    const Mat4& local_to_world() const;
    /// Grows whenever the world placement may have changed since local_to_world() was last
    /// read (this transform's or an ancestor's setters): the same number means the same matrix.
    std::uint64_t world_version() const { return m_world_version; }
    Mat4 world_to_local() const;
    Vec3 transform_point(Vec3 local) const;
    Vec3 inverse_transform_point(Vec3 world) const;
    Vec3 transform_direction(Vec3 local) const { return rotation() * local; }
    Vec3 inverse_transform_direction(Vec3 world) const;

    /// Rotates by Euler angles (degrees, Z then X then Y) about the own or the world axes.
    void rotate(Vec3 euler_degrees, Space space = Space::Self);
    /// Rotates by `degrees` about `axis`, given in own or world coordinates.
    void rotate(Vec3 axis, float degrees, Space space = Space::Self);
    /// Moves by `delta`, given along the own axes (scaled by nothing) or the world axes.
    void translate(Vec3 delta, Space space = Space::Self);
    /// Rotates about a world axis through a world point, moving and turning the object.
    void rotate_around(Vec3 point, Vec3 axis, float degrees);
    /// Turns the forward axis toward `target`, keeping up as close to `world_up` as possible.
    void look_at(Vec3 target, Vec3 world_up = kUp);
    void look_at(const Transform& target, Vec3 world_up = kUp) {
        look_at(target.position(), world_up);
    }

    Transform* parent() const { return m_parent; }
    /// Re-parents (nullptr: to the root). With keep_world the world placement is unchanged;
    /// otherwise the local values are kept and the world placement follows the new parent.
    /// Re-parenting under an own descendant is refused (returns false).
    bool set_parent(Transform* parent, bool keep_world = true);
    std::size_t child_count() const { return m_children.size(); }
    Transform* child(std::size_t index) const {
        return index < m_children.size() ? m_children[index] : nullptr;
    }
    const std::vector<Transform*>& children() const { return m_children; }
    /// A child by name, or by a path of names separated by '/'. Inactive children count too.
    Transform* find(std::string_view name_or_path) const;
    Transform* root();
    bool is_child_of(const Transform& ancestor) const;
    std::size_t sibling_index() const;
    void set_sibling_index(std::size_t index);

private:
    friend class Engine;
    void mark_dirty();
    void detach_from_parent();
    void notify_parent_changed();

    GameObject* m_owner;
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    Vec3 m_local_position{0.0f};
    Quat m_local_rotation = quat_identity();
    Vec3 m_local_scale{1.0f};
    mutable Mat4 m_world{1.0f};
    mutable Quat m_world_rotation = quat_identity();
    mutable bool m_dirty = true;
    std::uint64_t m_world_version = 1;
};

} // namespace siren

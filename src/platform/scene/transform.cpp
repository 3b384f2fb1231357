/*
 * Derives each object's world matrix and rotation from local values through the parent chain, and
 * only when they are read. Setters store a local value and mark the node and its descendants
 * dirty; local_to_world() then rebuilds the cache, parent first. World-space setters convert into
 * the parent's frame and end in the local setters. Re-parenting changes the links on both sides
 * before it notifies the owner and the components below.
 */
#include "platform/scene/transform.h"

#include "platform/scene/game_object.h"

#include <algorithm>

namespace siren {

// The version rises only on the step from clean to dirty, so several setters in a row without a
// read count once.
void Transform::mark_dirty() {
    // A dirty node always has dirty descendants, so an already dirty node ends the walk.
    if (m_dirty) return;
    m_dirty = true;
    ++m_world_version;
    for (Transform* c : m_children)
        c->mark_dirty();
}

void Transform::set_local_position(Vec3 p) {
    m_local_position = p;
    mark_dirty();
}

void Transform::set_local_rotation(Quat q) {
    m_local_rotation = glm::normalize(q);
    mark_dirty();
}

void Transform::set_local_scale(Vec3 s) {
    m_local_scale = s;
    mark_dirty();
}

const Mat4& Transform::local_to_world() const {
    if (m_dirty) {
        const Mat4 local = trs(m_local_position, m_local_rotation, m_local_scale);
        if (m_parent) {
            // This call also refreshes the parent's m_world_rotation, which the next line reads
            // directly, so the two lines can't be swapped.
            m_world = m_parent->local_to_world() * local;
            m_world_rotation = glm::normalize(m_parent->m_world_rotation * m_local_rotation);
        } else {
            m_world = local;
            m_world_rotation = m_local_rotation;
        }
        m_dirty = false;
    }
    return m_world;
}

Mat4 Transform::world_to_local() const {
    return glm::inverse(local_to_world());
}

Vec3 Transform::position() const {
    return Vec3(local_to_world()[3]);
}

Quat Transform::rotation() const {
    local_to_world();
    return m_world_rotation;
}

Vec3 Transform::lossy_scale() const {
    Vec3 s = m_local_scale;
    for (const Transform* p = m_parent; p; p = p->m_parent)
        s *= p->m_local_scale;
    return s;
}

void Transform::set_position(Vec3 world) {
    if (m_parent)
        set_local_position(Vec3(m_parent->world_to_local() * Vec4(world, 1.0f)));
    else
        set_local_position(world);
}

void Transform::set_rotation(Quat world) {
    // World rotation is parent times local, so the parent's inverse on the left leaves the local
    // part.
    if (m_parent)
        set_local_rotation(glm::inverse(m_parent->rotation()) * world);
    else
        set_local_rotation(world);
}

void Transform::set_position_and_rotation(Vec3 world_position, Quat world_rotation) {
    set_position(world_position);
    set_rotation(world_rotation);
}

Vec3 Transform::transform_point(Vec3 local) const {
    return Vec3(local_to_world() * Vec4(local, 1.0f));
}

Vec3 Transform::inverse_transform_point(Vec3 world) const {
    return Vec3(world_to_local() * Vec4(world, 1.0f));
}

Vec3 Transform::inverse_transform_direction(Vec3 world) const {
    return glm::inverse(rotation()) * world;
}

void Transform::rotate(Vec3 euler_degrees, Space space) {
    const Quat q = quat_from_euler(euler_degrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        set_local_rotation(m_local_rotation * q);
    else
        set_rotation(q * rotation());
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
    const Quat q = angle_axis(degrees, axis);
    if (space == Space::Self)
        set_local_rotation(m_local_rotation * q);
    else
        set_rotation(q * rotation());
}

void Transform::translate(Vec3 delta, Space space) {
    const Vec3 world_delta = space == Space::Self ? rotation() * delta : delta;
    set_position(position() + world_delta);
}

void Transform::rotate_around(Vec3 point, Vec3 axis, float degrees) {
    const Quat q = angle_axis(degrees, axis);
    // With the point at (1,0,0), the object at (3,0,0) and 180 degrees about Y, the offset (2,0,0)
    // turns to (-2,0,0) and the object lands at (-1,0,0).
    set_position(point + q * (position() - point));
    set_rotation(q * rotation());
}

void Transform::look_at(Vec3 target, Vec3 world_up) {
    const Vec3 dir = target - position();
    if (glm::length(dir) <= 1e-9f) return;
    set_rotation(look_rotation(dir, world_up));
}

// The walk starts at this node, so a transform counts as its own child; set_parent() relies on
// that to refuse a node as its own parent.
bool Transform::is_child_of(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == &ancestor) return true;
    return false;
}

void Transform::detach_from_parent() {
    if (!m_parent) return;
    auto& siblings = m_parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_parent = nullptr;
}

bool Transform::set_parent(Transform* parent, bool keep_world) {
    if (parent == m_parent) return true;
    if (parent && parent->is_child_of(*this)) return false;
    // World values and the active state are read before the links change, since they depend on the
    // old parent chain.
    const Vec3 world_pos = position();
    const Quat world_rot = rotation();
    const Vec3 world_scale = lossy_scale();
    const bool was_active = m_owner->active_in_hierarchy();
    detach_from_parent();
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    // mark_dirty() stops at a node that is already dirty; clearing the flag makes sure the walk
    // and the version step happen.
    m_dirty = false;
    mark_dirty();
    if (keep_world) {
        set_position(world_pos);
        set_rotation(world_rot);
        const Vec3 parent_scale = parent ? parent->lossy_scale() : Vec3(1.0f);
        // A world scale of 2 under a parent scale of 4 becomes a local 0.5; a parent axis of 0
        // gives 0 instead of a division by zero.
        set_local_scale(Vec3(parent_scale.x != 0.0f ? world_scale.x / parent_scale.x : 0.0f,
                             parent_scale.y != 0.0f ? world_scale.y / parent_scale.y : 0.0f,
                             parent_scale.z != 0.0f ? world_scale.z / parent_scale.z : 0.0f));
    }
    m_owner->on_hierarchy_changed(was_active);
    notify_parent_changed();
    return true;
}

void Transform::notify_parent_changed() {
    // Callbacks may re-parent again: walk by index and stop at anything destroyed meanwhile.
    GameObject& o = *m_owner;
    for (std::size_t i = 0; i < o.components().size(); ++i) {
        Component& c = *o.components()[i];
        if (c.is_alive() && c.is_created()) c.on_transform_parent_changed();
    }
    for (std::size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->notify_parent_changed();
}

// Each segment takes the first living child of that name and never goes back to a later namesake.
// For "body/wheel" the loop finds body, then searches for wheel below it. An empty path gives
// nullptr.
Transform* Transform::find(std::string_view name_or_path) const {
    const Transform* node = this;
    while (!name_or_path.empty()) {
        const std::size_t slash = name_or_path.find('/');
        const std::string_view segment = name_or_path.substr(0, slash);
        const Transform* next = nullptr;
        for (const Transform* c : node->m_children) {
            if (c->m_owner->is_alive() && c->m_owner->name() == segment) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        node = next;
        if (slash == std::string_view::npos) break;
        name_or_path.remove_prefix(slash + 1);
    }
    return node == this ? nullptr : const_cast<Transform*>(node);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->m_parent)
        t = t->m_parent;
    return t;
}

std::size_t Transform::sibling_index() const {
    if (!m_parent) return 0;
    const auto& s = m_parent->m_children;
    return static_cast<std::size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::set_sibling_index(std::size_t index) {
    if (!m_parent) return;
    auto& s = m_parent->m_children;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // The index counts places after this node is taken out: moving A to 1 in A, B, C gives B, A,
    // C, and an index past the end appends.
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(std::min(index, s.size())), this);
}

} // namespace siren

#pragma once
// Colliders: the shapes the physics world knows.
//
// A collider on an object with a Rigidbody, or on any object below it, is part of that body's
// compound shape and moves with it; each collider keeps its own scene object and tag, and the
// events it takes part in name that collider. A collider with no Rigidbody above it is static:
// it does not move by itself, but it follows its transform when game code moves it.
// A trigger collider never pushes anything; it reports entry (and exit) of other colliders.
//
// Colliders join the world when enabled and leave it when disabled or destroyed; the shape is
// built or rebuilt at the next physics step (or query) after a change.

#include "platform/physics/bounds.h"
#include "platform/scene/component.h"

#include <cstdint>

namespace siren {

class PhysicsWorld;
class Rigidbody;
namespace detail {
struct ColliderSlot;
}

enum class ColliderShape { Box, Sphere, Capsule, Mesh, Wheel };

class Collider : public Component {
public:
    virtual ColliderShape shape() const = 0;

    bool is_trigger() const { return m_trigger; }
    /// Makes this a trigger volume (no contact response, entry and exit events) or a solid.
    void set_trigger(bool trigger);

    /// Offset of the shape from the object's origin, in the object's own (scaled) axes.
    Vec3 center() const { return m_center; }
    void set_center(Vec3 local);

    /// Surface friction coefficient (>= 0). On a compound body the first solid collider's
    /// friction and restitution are the body's.
    float friction() const { return m_friction; }
    void set_friction(float friction);
    /// Bounciness 0..1.
    float restitution() const { return m_restitution; }
    void set_restitution(float restitution);

    /// World axis-aligned bounding box of the shape at the object's current placement. A collider
    /// that is not in the world (disabled, inactive, no shape) reads a zero-size box at its
    /// position.
    Bounds bounds() const;

    /// The Rigidbody this collider belongs to, or nullptr for a static collider.
    Rigidbody* attached_rigidbody() const;

    void on_enable() override;
    void on_disable() override;

protected:
    /// Subclasses call this after a change of their shape's parameters.
    void shape_changed();

private:
    friend class PhysicsWorld;
    PhysicsWorld* m_world = nullptr;
    detail::ColliderSlot* m_slot = nullptr;
    Vec3 m_center{0.0f};
    float m_friction = 0.5f;
    float m_restitution = 0.0f;
    bool m_trigger = false;
};

} // namespace siren

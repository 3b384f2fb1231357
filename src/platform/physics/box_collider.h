#pragma once

#include "platform/physics/collider.h"

namespace siren {

/// A box, `size` metres along the object's own axes (times the object's scale).
class BoxCollider final : public Collider {
public:
    ColliderShape shape() const override { return ColliderShape::Box; }
    Vec3 size() const { return m_size; }
    /// Full size on each axis (metres); negative components are taken as their absolute value.
    void set_size(Vec3 size) {
        m_size = glm::abs(size);
        shape_changed();
    }

private:
    Vec3 m_size{1.0f};
};

} // namespace siren

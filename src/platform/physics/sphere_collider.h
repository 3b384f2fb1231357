#pragma once

#include "platform/physics/collider.h"

namespace siren {

/// A sphere; the object's largest scale component scales the radius.
class SphereCollider final : public Collider {
public:
    ColliderShape shape() const override { return ColliderShape::Sphere; }
    float radius() const { return m_radius; }
    /// Radius in metres (> 0; non-positive values become a small positive radius).
    void set_radius(float radius) {
        m_radius = radius > 1e-4f ? radius : 1e-4f;
        shape_changed();
    }

private:
    float m_radius = 0.5f;
};

} // namespace siren

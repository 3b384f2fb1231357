#pragma once

#include "platform/physics/collider.h"

namespace siren {

/// A capsule along one of the object's axes: `height` is the full length including both caps.
class CapsuleCollider final : public Collider {
public:
    enum class Axis { X = 0, Y = 1, Z = 2 };

    ColliderShape shape() const override { return ColliderShape::Capsule; }
    float radius() const { return m_radius; }
    float height() const { return m_height; }
    Axis direction() const { return m_direction; }
    /// Radius in metres (> 0).
    void set_radius(float radius) {
        m_radius = radius > 1e-4f ? radius : 1e-4f;
        shape_changed();
    }
    /// Full length in metres; a height below 2 * radius gives a sphere.
    void set_height(float height) {
        m_height = height > 0.0f ? height : 0.0f;
        shape_changed();
    }
    void set_direction(Axis axis) {
        m_direction = axis;
        shape_changed();
    }

private:
    float m_radius = 0.5f;
    float m_height = 2.0f;
    Axis m_direction = Axis::Y;
};

} // namespace siren

#pragma once

#include "platform/core/math.h"

namespace siren {

/// An axis-aligned box in world coordinates (metres): a centre and half sizes.
struct Bounds {
    Vec3 center{0.0f};
    Vec3 extents{0.0f}; ///< half the size on each axis, never negative

    static Bounds from_min_max(Vec3 min, Vec3 max) {
        return {(min + max) * 0.5f, (max - min) * 0.5f};
    }

    Vec3 size() const { return extents * 2.0f; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    /// True when the point lies inside or on the surface.
    bool contains(Vec3 p) const {
        const Vec3 lo = min();
        const Vec3 hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z &&
               p.z <= hi.z;
    }
    /// True when the two boxes overlap or touch.
    bool intersects(const Bounds& o) const {
        const Vec3 d = glm::abs(center - o.center);
        const Vec3 e = extents + o.extents;
        return d.x <= e.x && d.y <= e.y && d.z <= e.z;
    }
};

} // namespace siren

#pragma once

#include "platform/core/math.h"

namespace siren::ui {

/// An axis-aligned rectangle: `min` is the top-left corner, `max` the bottom-right (y down).
struct UiRect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};

    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    /// Edges included on the top-left, excluded on the bottom-right.
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y;
    }
    friend bool operator==(const UiRect&, const UiRect&) = default;
};

} // namespace siren::ui

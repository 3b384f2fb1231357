/*
 * Expresses margins or a fixed placement as anchors, pivot and offsets, and resolves those against
 * a parent rectangle.
 */
#include "platform/ui/rect_transform.h"

namespace siren::ui {

void RectTransform::set_stretch(float left, float top, float right, float bottom) {
    anchor_min = Vec2(0.0f);
    anchor_max = Vec2(1.0f);
    const Vec2 offset_min(left, top);
    const Vec2 offset_max(-right, -bottom);
    // Margins of 10 left and 20 right give size_delta.x = -30 and, with a 0.5 pivot,
    // anchored_position.x = -5; in a 100 wide parent compute_rect then yields 10 to 80.
    size_delta = offset_max - offset_min;
    anchored_position = offset_min + size_delta * pivot;
}

void RectTransform::set_fixed(Vec2 anchor, Vec2 size, Vec2 position) {
    anchor_min = anchor;
    anchor_max = anchor;
    pivot = anchor;
    size_delta = size;
    anchored_position = position;
}

UiRect RectTransform::compute_rect(const UiRect& parent) const {
    const Vec2 a0 = parent.min + anchor_min * parent.size();
    const Vec2 a1 = parent.min + anchor_max * parent.size();
    const Vec2 size = (a1 - a0) + size_delta;
    const Vec2 pivot_point = a0 + (a1 - a0) * pivot + anchored_position;
    UiRect r;
    r.min = pivot_point - pivot * size;
    r.max = r.min + size;
    return r;
}

} // namespace siren::ui

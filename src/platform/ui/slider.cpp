/*
 * Keeps one number inside a range and mirrors it in the anchors of two rectangles. Setters, drags
 * and arrow keys all end in apply, which clamps the value, stores it, moves the visuals and only
 * then notifies. Drawing and dragging share the normalized value: update_visuals turns it into
 * anchors, handle_drag turns a pointer position back into it.
 */
#include "platform/ui/slider.h"

#include "platform/scene/game_object.h"

#include <algorithm>
#include <cmath>

namespace siren::ui {

void Slider::set_range(float min_value, float max_value) {
    if (!std::isfinite(min_value) || !std::isfinite(max_value)) return;
    m_min = min_value;
    m_max = max_value;
    apply(m_value, true);
}

void Slider::set_whole_numbers(bool whole) {
    m_whole = whole;
    apply(m_value, true);
}

void Slider::set_value(float value) {
    apply(value, true);
}

void Slider::set_value_without_notify(float value) {
    apply(value, false);
}

float Slider::normalized_value() const {
    // An empty range would divide by zero. A reversed one works, as both differences change sign:
    // min 10, max 0, value 8 gives -2 / -10 = 0.2.
    if (m_max == m_min) return 0.0f;
    return std::clamp((m_value - m_min) / (m_max - m_min), 0.0f, 1.0f);
}

void Slider::set_normalized_value(float t) {
    if (!std::isfinite(t)) return;
    set_value(lerp(m_min, m_max, std::clamp(t, 0.0f, 1.0f)));
}

float Slider::clamp_value(float v) const {
    const float lo = std::min(m_min, m_max);
    const float hi = std::max(m_min, m_max);
    v = std::clamp(v, lo, hi);
    if (m_whole) v = std::clamp(std::round(v), std::ceil(lo), std::floor(hi));
    return v;
}

void Slider::apply(float value, bool notify) {
    // Clamping would pass not-a-number through to m_value; infinities may go on, as they land on
    // an end of the range.
    if (std::isnan(value)) return;
    const float v = clamp_value(value);
    const bool changed = v != m_value;
    // Stored before the event runs, so a listener setting the same value again finds no change and
    // does not recurse. Visuals are refreshed even without a change, since set_range may move the
    // ends around an unchanged value.
    m_value = v;
    update_visuals();
    if (changed && notify) on_value_changed.invoke(v);
}

void Slider::update_visuals() {
    // Fractions along the slider's axis in anchor space (x right, y down) where the fill
    // starts and ends and where the handle sits.
    const float t = normalized_value();
    const bool from_far_edge =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::BottomToTop;
    // At t = 0.25 the fill spans 0 to 0.25, or 0.75 to 1 from the far edge with the handle at
    // 0.75.
    const float lo = from_far_edge ? 1.0f - t : 0.0f;
    const float hi = from_far_edge ? 1.0f : t;
    const float at = from_far_edge ? 1.0f - t : t;
    if (RectTransform* fill = fill_rect.get()) {
        fill->anchor_min = horizontal() ? Vec2(lo, 0.0f) : Vec2(0.0f, lo);
        fill->anchor_max = horizontal() ? Vec2(hi, 1.0f) : Vec2(1.0f, hi);
    }
    if (RectTransform* handle = handle_rect.get()) {
        handle->anchor_min = horizontal() ? Vec2(at, 0.0f) : Vec2(0.0f, at);
        handle->anchor_max = horizontal() ? Vec2(at, 1.0f) : Vec2(1.0f, at);
    }
}

void Slider::on_enable() {
    Selectable::on_enable();
    update_visuals();
}

void Slider::handle_drag(Vec2 pixels) {
    const RectTransform* area = nullptr;
    auto parent_rect = [](const Ref<RectTransform>& r) -> const RectTransform* {
        if (!r) return nullptr;
        Transform* p = r->transform().parent();
        return p ? p->game_object().get<RectTransform>() : nullptr;
    };
    area = parent_rect(fill_rect);
    if (!area) area = parent_rect(handle_rect);
    if (!area) area = rect_transform();
    if (!area) return;
    const UiRect r = area->screen_rect();
    const float extent = horizontal() ? r.width() : r.height();
    if (!(extent > 0.0f)) return;
    // A pointer at x = 150 over an area starting at 100 and 200 wide gives 0.25, which RightToLeft
    // turns into 0.75.
    const float a = std::clamp(
        horizontal() ? (pixels.x - r.min.x) / extent : (pixels.y - r.min.y) / extent, 0.0f, 1.0f);
    const bool from_far_edge =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::BottomToTop;
    set_normalized_value(from_far_edge ? 1.0f - a : a);
}

bool Slider::handle_navigate(Vec2 dir) {
    float along = 0.0f;
    switch (direction) {
    case SliderDirection::LeftToRight:
        along = dir.x;
        break;
    case SliderDirection::RightToLeft:
        along = -dir.x;
        break;
    case SliderDirection::TopToBottom:
        along = dir.y;
        break;
    case SliderDirection::BottomToTop:
        along = -dir.y;
        break;
    }
    // False tells the caller that the direction was not used; a step at the end of the range still
    // returns true.
    if (std::fabs(along) < 0.5f) return false;
    const float step = m_whole ? 1.0f : (m_max - m_min) * 0.1f;
    set_value(m_value + (along > 0.0f ? step : -step));
    return true;
}

} // namespace siren::ui

#pragma once
// A slider: a value between min and max (whole numbers when asked), set by pressing or
// dragging along it, by the arrow keys while it is selected, or by code. on_value_changed runs
// with the new value whenever it changes that way; set_value_without_notify changes it
// silently. The value moves `fill_rect` (its right edge, or top edge for vertical sliders) and
// `handle_rect` (its centre) inside their parent; drags are measured over the fill's parent
// rectangle (else the handle's, else the slider's own).

#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace siren::ui {

enum class SliderDirection : unsigned char { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider final : public Selectable {
public:
    UiEvent<float> on_value_changed;
    Ref<RectTransform> fill_rect;
    Ref<RectTransform> handle_rect;
    SliderDirection direction = SliderDirection::LeftToRight;

    float min_value() const { return m_min; }
    float max_value() const { return m_max; }
    bool whole_numbers() const { return m_whole; }
    /// The range; the value is clamped into it again (notifying when it moves).
    void set_range(float min_value, float max_value);
    void set_whole_numbers(bool whole);

    float value() const { return m_value; }
    /// Clamps into the range and rounds when whole_numbers; not-a-number is ignored. Runs
    /// on_value_changed when the value changes.
    void set_value(float value);
    void set_value_without_notify(float value);
    /// 0 at min, 1 at max.
    float normalized_value() const;
    void set_normalized_value(float t);

    void on_enable() override;

protected:
    void handle_press(Vec2 pixels) override { handle_drag(pixels); }
    void handle_drag(Vec2 pixels) override;
    bool handle_navigate(Vec2 direction) override;

private:
    void apply(float value, bool notify);
    float clamp_value(float v) const;
    void update_visuals();
    bool horizontal() const {
        return direction == SliderDirection::LeftToRight ||
               direction == SliderDirection::RightToLeft;
    }

    float m_min = 0.0f;
    float m_max = 1.0f;
    bool m_whole = false;
    float m_value = 0.0f;
};

} // namespace siren::ui

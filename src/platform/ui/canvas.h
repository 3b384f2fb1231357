#pragma once
// A screen-space root of UI objects. Everything below it is laid out in canvas units that the
// canvas scales to the screen, and drawn over the 3D scene. Canvases draw in ascending
// `sort_order` (equal orders: in the order they were enabled); higher canvases take pointers
// first. A canvas below another canvas is drawn as part of the outer one.
//
// Needs the engine's UiSystem (add it before enabling canvases); without one, the canvas logs
// an error and shows nothing.

#include "platform/core/math.h"
#include "platform/scene/component.h"

#include <cstdint>

namespace siren::ui {

enum class CanvasScaleMode : unsigned char {
    ConstantPixelSize,   ///< one canvas unit is `constant_scale` pixels
    ScaleWithScreenSize, ///< scaled so the reference resolution fills the screen
    /// Scaled so the whole reference resolution fits on the screen (the smaller of the two
    /// ratios): the canvas is as wide or as tall as the reference and larger the other way, so
    /// a layout made for the reference never crowds or leaves the screen at another shape.
    Expand,
};

class Canvas final : public Component {
public:
    CanvasScaleMode scale_mode = CanvasScaleMode::ScaleWithScreenSize;
    Vec2 reference_resolution{1280.0f, 720.0f}; ///< canvas units
    /// 0 matches the screen width, 1 the height, in between blends them (logarithmically).
    float match_width_or_height = 0.5f;
    float constant_scale = 1.0f; ///< pixels per canvas unit in ConstantPixelSize
    int sort_order = 0;

    /// Pixels per canvas unit for a screen of `screen` pixels.
    float scale_for(Vec2 screen) const;
    /// Pixels per canvas unit at the last layout.
    float scale() const { return m_scale; }

    void on_enable() override;
    void on_disable() override;

private:
    friend class UiSystem;
    float m_scale = 1.0f;
    std::uint64_t m_serial = 0;
    bool m_registered = false;
};

} // namespace siren::ui

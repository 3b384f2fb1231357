#pragma once
// A picture or a plain coloured rectangle, optionally shown only in part: filled from one edge
// (horizontally or vertically) or swept like a clock hand (radially) up to `fill_amount`.

#include "platform/ui/graphic.h"
#include "platform/ui/ui_sprite.h"

namespace siren::ui {

enum class ImageType : unsigned char { Simple, Filled };
enum class FillMethod : unsigned char { Horizontal, Vertical, Radial360 };

class Image final : public Graphic {
public:
    /// Empty: the image is a plain rectangle of `color`.
    UiSprite sprite;
    ImageType type = ImageType::Simple;
    FillMethod fill_method = FillMethod::Horizontal;
    /// Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    /// Radial360: 0 bottom, 1 right, 2 top, 3 left.
    int fill_origin = 0;
    bool fill_clockwise = true; ///< radial fills only
    /// Shown part, 0..1 (values outside are clamped); only with ImageType::Filled.
    float fill_amount = 1.0f;
    /// Keeps the sprite's aspect ratio, centred in the rectangle.
    bool preserve_aspect = false;
    float corner_radius = 0.0f; ///< canvas units; Simple images only

    void draw(UiPainter& painter, const UiRect& rect, Vec2 scale) const override;
};

} // namespace siren::ui

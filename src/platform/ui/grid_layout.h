#pragma once
// Places the active children of its object in a grid of equal cells, in sibling order. It
// drives the children's RectTransforms (anchors and pivot at the top-left corner, size and
// position set to their cell) each layout, so what a child had set there is overwritten.

#include "platform/scene/component.h"
#include "platform/ui/ui_rect.h"

namespace siren::ui {

enum class GridCorner : unsigned char { UpperLeft, UpperRight, LowerLeft, LowerRight };
enum class GridAxis : unsigned char { Horizontal, Vertical };
enum class GridConstraint : unsigned char { Flexible, FixedColumnCount, FixedRowCount };

class GridLayout final : public Component {
public:
    Vec2 cell_size{100.0f, 100.0f}; ///< canvas units
    Vec2 spacing{0.0f};             ///< between cells, canvas units
    float padding_left = 0.0f;
    float padding_right = 0.0f;
    float padding_top = 0.0f;
    float padding_bottom = 0.0f;
    /// Where the first child goes.
    GridCorner start_corner = GridCorner::UpperLeft;
    /// Horizontal fills a row before starting the next; Vertical fills columns.
    GridAxis start_axis = GridAxis::Horizontal;
    /// Flexible fits as many cells as the width (or height, for Vertical) allows.
    GridConstraint constraint = GridConstraint::Flexible;
    int constraint_count = 2; ///< columns or rows for the fixed constraints (at least 1)
    /// Where the block of used cells sits inside the padded area: 0..1 on each axis
    /// ((0, 0) top-left, (0.5, 0) top centre).
    Vec2 child_alignment{0.0f, 0.0f};

    /// The cell of child `index` of `count` in a container whose rectangle is `container`
    /// (canvas units, the container's own frame).
    UiRect cell_rect(int index, int count, Vec2 container) const;
    /// Sets the children's RectTransforms; called by the layout before the children are laid
    /// out. `container` is the object's rectangle size in canvas units.
    void arrange(Vec2 container);

private:
    void grid_shape(int count, Vec2 container, int& columns, int& rows) const;
};

} // namespace siren::ui

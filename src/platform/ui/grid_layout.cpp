/*
 * Turns a child count and a container size into a grid shape, then into one rectangle per child,
 * and writes those rectangles into the children's RectTransforms. Everything is worked out again
 * from the public settings on each call, so no state is kept between layouts.
 */
#include "platform/ui/grid_layout.h"

#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace siren::ui {

// Both outputs end up at least 1, because the count, the constraint and the fit are all floored at
// 1; cell_rect relies on this when it divides by them.
void GridLayout::grid_shape(int count, Vec2 container, int& columns, int& rows) const {
    const int fixed = std::max(1, constraint_count);
    const Vec2 inner(container.x - padding_left - padding_right,
                     container.y - padding_top - padding_bottom);
    // A row of n cells has n - 1 gaps, hence the added gap: 320 units with cells of 100 and gaps
    // of 10 give 330 / 110 = 3. The 0.001 keeps rounding from losing a cell that fits exactly.
    auto fit = [](float space, float cell, float gap) {
        if (!(cell + gap > 0.0f)) return 1;
        return std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / (cell + gap))));
    };
    const int n = std::max(1, count);
    switch (constraint) {
    case GridConstraint::FixedColumnCount:
        columns = fixed;
        rows = (n + columns - 1) / columns;
        break;
    case GridConstraint::FixedRowCount:
        rows = fixed;
        columns = (n + rows - 1) / rows;
        break;
    case GridConstraint::Flexible:
        if (start_axis == GridAxis::Horizontal) {
            columns = std::min(n, fit(inner.x, cell_size.x, spacing.x));
            rows = (n + columns - 1) / columns;
        } else {
            rows = std::min(n, fit(inner.y, cell_size.y, spacing.y));
            columns = (n + rows - 1) / rows;
        }
        break;
    }
}

UiRect GridLayout::cell_rect(int index, int count, Vec2 container) const {
    int columns = 1;
    int rows = 1;
    grid_shape(count, container, columns, rows);
    int column = start_axis == GridAxis::Horizontal ? index % columns : index / rows;
    int row = start_axis == GridAxis::Horizontal ? index / columns : index % rows;
    if (start_corner == GridCorner::UpperRight || start_corner == GridCorner::LowerRight)
        column = columns - 1 - column;
    if (start_corner == GridCorner::LowerLeft || start_corner == GridCorner::LowerRight)
        row = rows - 1 - row;

    // Empty places count too: one child with three fixed columns is aligned as a block three cells
    // wide.
    const Vec2 used(
        static_cast<float>(columns) * cell_size.x + static_cast<float>(columns - 1) * spacing.x,
        static_cast<float>(rows) * cell_size.y + static_cast<float>(rows - 1) * spacing.y);
    const Vec2 inner(container.x - padding_left - padding_right,
                     container.y - padding_top - padding_bottom);
    const Vec2 origin = Vec2(padding_left, padding_top) + (inner - used) * child_alignment;
    UiRect r;
    r.min =
        origin + Vec2(static_cast<float>(column), static_cast<float>(row)) * (cell_size + spacing);
    r.max = r.min + cell_size;
    return r;
}

void GridLayout::arrange(Vec2 container) {
    int count = 0;
    for (Transform* c : transform().children())
        if (c->game_object().active_self() && c->game_object().get<RectTransform>()) ++count;
    int index = 0;
    for (Transform* c : transform().children()) {
        if (!c->game_object().active_self()) continue;
        RectTransform* rt = c->game_object().get<RectTransform>();
        if (!rt) continue;
        const UiRect cell = cell_rect(index++, count, container);
        rt->anchor_min = Vec2(0.0f);
        rt->anchor_max = Vec2(0.0f);
        rt->size_delta = cell.size();
        // Adding the pivot's share cancels what compute_rect subtracts, so the child fills its
        // cell whatever its pivot is.
        rt->anchored_position = cell.min + rt->pivot * cell.size();
    }
}

} // namespace siren::ui

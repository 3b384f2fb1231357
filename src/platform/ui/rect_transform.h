#pragma once
// The layout of a UI object: a rectangle placed relative to its parent's rectangle.
//
// Coordinates are canvas units with the origin at the parent's top-left corner and y down.
// The anchors are fractions of the parent rectangle (0,0 its top-left corner, 1,1 its
// bottom-right); when both anchors are equal the rectangle has the fixed size `size_delta`;
// when they differ, the rectangle stretches with the parent and `size_delta` is added to the
// anchored span. `anchored_position` moves the pivot away from its anchor reference point
// (the anchors' corners blended by the pivot). The pivot is a fraction of the own rectangle.
//
// The object's transform scale (x and y of its local scale) scales the rectangle and
// everything below it about the pivot; its position and rotation are not used by the UI.
// Screen rectangles are computed in the UI's render phase; read in a frame, they are those of
// the previous frame.

#include "platform/scene/component.h"
#include "platform/ui/ui_rect.h"

#include <cstdint>

namespace siren::ui {

class RectTransform final : public Component {
public:
    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchored_position{0.0f};    ///< canvas units, y down
    Vec2 size_delta{100.0f, 100.0f}; ///< canvas units
    /// Children are drawn and take pointers only inside this rectangle.
    bool clip_children = false;

    /// Stretches over the parent, inset by the given margins (canvas units).
    void set_stretch(float left = 0.0f, float top = 0.0f, float right = 0.0f, float bottom = 0.0f);
    /// A fixed-size rectangle whose pivot sits `position` away from the anchor point; the
    /// anchor and the pivot are both `anchor` (so (1, 0) pins the top-right corner).
    void set_fixed(Vec2 anchor, Vec2 size, Vec2 position = Vec2(0.0f));

    /// The rectangle in the parent's frame, as the last layout computed it (canvas units).
    const UiRect& local_rect() const { return m_local; }
    /// The rectangle on screen in pixels, after canvas and transform scaling.
    const UiRect& screen_rect() const { return m_screen; }
    /// Pixels per canvas unit at this object (canvas scale times transform scales).
    Vec2 screen_scale() const { return m_scale; }
    /// The screen rectangle (pixels) its parents' clipping leaves it to draw and take pointers
    /// in, at the last layout; unbounded when nothing clips it.
    const UiRect& clip_rect() const { return m_clip; }
    /// The UI render that last laid this object out (0: never); compare with
    /// UiSystem::layout_frame() to know whether it was shown in the last frame.
    std::uint64_t layout_frame() const { return m_layout_frame; }
    /// Computes the rectangle in the frame of a parent rectangle (canvas units).
    UiRect compute_rect(const UiRect& parent) const;

private:
    friend class UiSystem;
    friend class EventSystem;
    UiRect m_local;
    UiRect m_screen;
    UiRect m_clip{Vec2(-1e9f), Vec2(1e9f)}; // screen clip in force at this object
    Vec2 m_scale{1.0f};
    std::uint64_t m_layout_frame = 0;
    int m_canvas_slot = -1;
    // The object's graphic and grid, found again only when its components change. Component
    // ids only grow, so the count and the sum of ids change whenever the set does.
    std::size_t m_cached_count = static_cast<std::size_t>(-1);
    std::uint64_t m_cached_id_sum = 0;
    class Graphic* m_cached_graphic = nullptr;
    class GridLayout* m_cached_grid = nullptr;
};

} // namespace siren::ui

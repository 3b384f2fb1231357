#pragma once
// The engine's UI: its canvases, layout, drawing and events. Add one per engine, before the
// scenes' canvases are enabled:
//     auto& ui = engine.add_system<ui::UiSystem>(engine);
// and tell it the screen size whenever it changes (the window's drawable size in pixels;
// headless, any size). Each frame's render phase then
//   1. runs the pointer and navigation events (event_system.h) against the previous frame's
//      layout, reading the engine's Input system (none: no events);
//   2. lays out every active canvas (rect_transform.h, grid_layout.h) and draws its graphics
//      into Dear ImGui draw lists, producing draw_data() for the renderer.
// Steady-state frames allocate nothing: lists and buffers keep their storage.

#include "platform/core/color.h"
#include "platform/scene/engine.h"
#include "platform/ui/event_system.h"
#include "platform/ui/font_atlas.h"
#include "platform/ui/ui_draw_data.h"
#include "platform/ui/ui_rect.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace siren::ui {

class Canvas;
class Graphic;
class Selectable;
class UiPainter;

/// Heap allocations Dear ImGui has made in this process (draw-list growth, the font atlas),
/// for the allocation benchmarks: steady-state frames add none.
std::uint64_t imgui_allocation_count();

struct UiSettings {
    FontSettings fonts;
    NavigationSettings navigation;
    Color selection_color{1.0f, 0.82f, 0.2f, 1.0f}; ///< the keyboard selection frame
    float selection_thickness = 3.0f;               ///< pixels
    float selection_rounding = 4.0f;                ///< pixels
};

class UiSystem final : public EngineSystem {
public:
    explicit UiSystem(Engine& engine, UiSettings settings = {});
    ~UiSystem() override;

    /// Screen size in pixels; sides below one pixel (or not numbers) become one.
    void set_screen_size(Vec2 pixels);
    Vec2 screen_size() const { return m_screen; }

    EventSystem& events() { return m_events; }
    const EventSystem& events() const { return m_events; }
    const FontAtlas& fonts() const { return *m_fonts; }
    const UiSettings& settings() const { return m_settings; }

    /// What the last render phase drew; valid until the next one.
    const UiDrawData& draw_data() const { return m_draw_data; }
    /// Counts UI renders; RectTransform::layout_frame() equals it for what the last one showed.
    std::uint64_t layout_frame() const { return m_layout_frame; }

    /// The topmost graphic taking pointers at a screen point, in the last layout; nullptr when
    /// none.
    Graphic* raycast(Vec2 pixels) const;
    /// The selectable a press at that point would reach (see selectable.h), or nullptr.
    Selectable* pointer_target(Vec2 pixels) const;

    /// Processes pointer events, lays the canvases out and paints them.
    void on_render() override;

    /// With painting off (headless runs: nothing would show), the render phase still lays out
    /// and hit-tests every widget, so pointer events reach them, but builds no draw lists;
    /// draw_data() then holds none. On by default.
    void set_painting(bool on) { m_painting = on; }
    bool painting() const { return m_painting; }
    /// Lays out and paints the canvases now, painting on or off, without processing events:
    /// for a picture taken of a headless run.
    void repaint();

    // --- used by canvases and selectables as they are enabled and disabled ----------------
    void register_canvas(Canvas& canvas);
    void unregister_canvas(Canvas& canvas);
    void register_selectable(Selectable& s);
    void unregister_selectable(Selectable& s);
    std::span<Selectable* const> selectables() const { return m_selectables; }

private:
    struct Node;
    struct Hit {
        Ref<Graphic> graphic;
        UiRect rect;
        UiRect clip;
    };
    struct Impl;

    void layout(bool paint);
    void draw_canvas(Canvas& canvas, int slot, bool paint);
    void walk(Transform& t, const Node& parent, int slot, bool root, UiPainter* painter);

    Engine* m_engine;
    UiSettings m_settings;
    std::shared_ptr<const FontAtlas> m_fonts;
    std::unique_ptr<Impl> m_impl;
    EventSystem m_events;
    Vec2 m_screen{1280.0f, 720.0f};
    std::uint64_t m_layout_frame = 0;
    bool m_painting = true;
    std::uint64_t m_next_canvas_serial = 1;
    std::vector<Canvas*> m_canvases;
    std::vector<Canvas*> m_draw_order;
    std::vector<Selectable*> m_selectables;
    std::vector<Hit> m_hits;
    std::vector<UiDrawList> m_lists;
    UiDrawData m_draw_data;
};

} // namespace siren::ui

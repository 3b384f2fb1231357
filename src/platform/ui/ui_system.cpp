/*
 * Lays out the canvases, draws them and finds what lies under the pointer. Each layout sorts the
 * outermost canvases, then walks each one's object tree, passing down a Node that maps canvas
 * units to pixels. The walk records screen rectangles, gathers hit areas in draw order and, when
 * painting, fills one ImGui list per canvas, which is copied into buffers that the draw data
 * points to. Pointer queries read the hit areas of the latest layout, so they know nothing of
 * objects placed since.
 */
#include "platform/ui/ui_system.h"

#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/font_atlas_impl.h"
#include "platform/ui/graphic.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_painter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <imgui.h>
#include <imgui_internal.h>

namespace siren::ui {

// draw_canvas copies ImGui's vertex and index buffers as raw bytes, so sizes and field offsets
// must agree exactly.
static_assert(sizeof(ImDrawVert) == sizeof(UiVertex));
static_assert(offsetof(ImDrawVert, pos) == offsetof(UiVertex, pos));
static_assert(offsetof(ImDrawVert, uv) == offsetof(UiVertex, uv));
static_assert(offsetof(ImDrawVert, col) == offsetof(UiVertex, rgba));
static_assert(sizeof(ImDrawIdx) == sizeof(std::uint16_t));

namespace {

// Takes disabled components too: walk caches the result and tests enabled() on each pass, so
// toggling a component needs no new search.
template <class T> T* first_live(const GameObject& object) {
    for (const auto& c : object.components())
        if (c->is_alive())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T> T* first_enabled(const GameObject& object) {
    for (const auto& c : object.components())
        if (c->is_alive() && c->enabled())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

UiRect intersect(const UiRect& a, const UiRect& b) {
    UiRect r{glm::max(a.min, b.min), glm::min(a.max, b.max)};
    // Rectangles that do not meet give an empty result instead of a negative size: 0 to 10 with 20
    // to 30 yields 20 to 20, which contains no point.
    r.max = glm::max(r.max, r.min);
    return r;
}

std::atomic<std::uint64_t> g_imgui_allocations{0};

void* counting_alloc(std::size_t size, void*) {
    // Relaxed order is enough, as the counter guards no other data. Frees are not subtracted, so
    // this counts allocations made, not blocks in use.
    g_imgui_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void plain_free(void* p, void*) {
    std::free(p);
}

// Installed before the first ImGui object is made (the font atlas) and never changed, so
// every block is freed by the allocator that made it.
const bool g_allocator_installed = [] {
    ImGui::SetAllocatorFunctions(&counting_alloc, &plain_free, nullptr);
    return true;
}();

} // namespace

std::uint64_t imgui_allocation_count() {
    (void)g_allocator_installed;
    return g_imgui_allocations.load(std::memory_order_relaxed);
}

// One layout node: its rectangle in its parent's frame (canvas units) and the map from that
// frame to screen pixels (screen = offset + scale * p), plus the clip in force.
struct UiSystem::Node {
    UiRect rect;
    Vec2 scale{1.0f};
    Vec2 offset{0.0f};
    UiRect clip;
};

struct UiSystem::Impl {
    // Declared before the lists because each holds a pointer to it: members are destroyed in
    // reverse order, so the lists go first.
    ImDrawListSharedData shared;
    std::vector<std::unique_ptr<ImDrawList>> lists;
    struct Out {
        std::vector<UiVertex> vertices;
        std::vector<std::uint16_t> indices;
        std::vector<UiDrawCommand> commands;
    };
    std::vector<Out> out;

    ImDrawList& list(std::size_t slot) {
        // Lists are held by pointer, so their addresses stay put as the vector grows. Slots are
        // kept between frames, and their buffers with them.
        while (lists.size() <= slot)
            lists.push_back(std::make_unique<ImDrawList>(&shared));
        if (out.size() <= slot) out.resize(slot + 1);
        return *lists[slot];
    }
};

UiSystem::UiSystem(Engine& engine, UiSettings settings)
    : m_engine(&engine), m_settings(std::move(settings)),
      m_fonts(FontAtlas::shared(m_settings.fonts, engine.log())), m_impl(std::make_unique<Impl>()),
      m_events(*this, m_settings.navigation) {
    const ImFontAtlas& atlas = m_fonts->impl().atlas;
    Impl& im = *m_impl;
    // Draw lists read their font, white texel and tessellation settings from this block, so it is
    // filled in by hand before the first list is used.
    im.shared.TexUvWhitePixel = atlas.TexUvWhitePixel;
    im.shared.TexUvLines = atlas.TexUvLines;
    im.shared.Font = const_cast<ImFont*>(m_fonts->impl().fonts[0].front());
    im.shared.FontSize = im.shared.Font->FontSize;
    im.shared.CurveTessellationTol = 1.25f;
    im.shared.SetCircleTessellationMaxError(0.3f);
    // Vertex offsets let one list hold more than 65536 vertices with 16-bit indices.
    im.shared.InitialFlags = ImDrawListFlags_AntiAliasedLines |
                             ImDrawListFlags_AntiAliasedLinesUseTex |
                             ImDrawListFlags_AntiAliasedFill | ImDrawListFlags_AllowVtxOffset;
    m_draw_data.font = m_fonts->image();
    set_screen_size(m_screen);
}

UiSystem::~UiSystem() = default;

void UiSystem::set_screen_size(Vec2 pixels) {
    // A side that is zero, negative or not finite becomes 1, so layout has a positive size to work
    // with: 0 by 0 is treated as 1 by 1.
    auto side = [](float v) { return std::isfinite(v) ? std::max(1.0f, v) : 1.0f; };
    m_screen = Vec2(side(pixels.x), side(pixels.y));
    m_impl->shared.ClipRectFullscreen = ImVec4(0.0f, 0.0f, m_screen.x, m_screen.y);
}

void UiSystem::register_canvas(Canvas& canvas) {
    if (canvas.m_registered) return;
    canvas.m_registered = true;
    // A fresh serial on each registration puts a canvas that was removed and added again behind
    // others of equal sort order, so it is drawn over them.
    canvas.m_serial = m_next_canvas_serial++;
    m_canvases.push_back(&canvas);
}

void UiSystem::unregister_canvas(Canvas& canvas) {
    if (!canvas.m_registered) return;
    canvas.m_registered = false;
    std::erase(m_canvases, &canvas);
}

void UiSystem::register_selectable(Selectable& s) {
    if (s.m_registry_index >= 0) return;
    s.m_registry_index = static_cast<int>(m_selectables.size());
    m_selectables.push_back(&s);
}

void UiSystem::unregister_selectable(Selectable& s) {
    const int i = s.m_registry_index;
    if (i < 0) return;
    // Removal takes constant time by moving the last entry into the gap: taking B from A, B, C, D
    // leaves A, D, C. The order of the list therefore means nothing.
    Selectable* last = m_selectables.back();
    m_selectables[static_cast<std::size_t>(i)] = last;
    last->m_registry_index = i;
    m_selectables.pop_back();
    // Must come last: when `s` is itself the last entry, the line above has just written its old
    // index back.
    s.m_registry_index = -1;
}

Graphic* UiSystem::raycast(Vec2 p) const {
    // Hits are stored in draw order, so going backwards finds the topmost first. The graphic may
    // have been destroyed or disabled since that layout, hence the checks on its current state.
    for (auto it = m_hits.rbegin(); it != m_hits.rend(); ++it) {
        if (!it->rect.contains(p) || !it->clip.contains(p)) continue;
        Graphic* g = it->graphic.get();
        if (g && g->raycast_target && g->is_active_and_enabled()) return g;
    }
    return nullptr;
}

Selectable* UiSystem::pointer_target(Vec2 p) const {
    Graphic* g = raycast(p);
    if (!g) return nullptr;
    // The nearest enabled Selectable at or above the graphic takes the pointer, so a label inside
    // a button leads to the button. If there is none the result is null: graphics underneath are
    // not tried, and the top one blocks them.
    for (Transform* t = &g->transform(); t; t = t->parent()) {
        GameObject& o = t->game_object();
        if (Selectable* s = first_enabled<Selectable>(o)) return s;
        if (first_enabled<Canvas>(o)) break; // events do not leave the canvas
    }
    return nullptr;
}

void UiSystem::on_render() {
    // Optional: a UI without input (layout and drawing tests) receives no pointer events.
    m_events.process(m_engine->find_service<Input>(), m_engine->time().unscaled_delta_time);
    layout(m_painting);
}

void UiSystem::repaint() {
    layout(true);
}

void UiSystem::layout(bool paint) {
    // Draw order: ascending sort order, then the order canvases were enabled in. An insertion
    // sort keeps this allocation-free and is fast for the handful of canvases a scene has.
    m_draw_order.clear();
    for (Canvas* c : m_canvases) {
        if (!c->is_active_and_enabled()) continue;
        // A canvas below another enabled one is not a root of its own: the outer canvas's walk
        // reaches its objects, and listing both would draw them twice.
        bool nested = false;
        for (Transform* t = c->transform().parent(); t && !nested; t = t->parent())
            if (Canvas* outer = first_enabled<Canvas>(t->game_object());
                outer && outer->m_registered)
                nested = true;
        if (nested) continue;
        auto pos = m_draw_order.end();
        // With (order 0, serial 2) and (order 1, serial 1) in place, (order 0, serial 3) steps
        // over the second and stops after the first.
        while (pos != m_draw_order.begin()) {
            const Canvas* prev = *(pos - 1);
            if (prev->sort_order < c->sort_order ||
                (prev->sort_order == c->sort_order && prev->m_serial < c->m_serial))
                break;
            --pos;
        }
        m_draw_order.insert(pos, c);
    }

    // Marks the rectangles written by this pass; one whose stored frame differs was not reached by
    // it.
    ++m_layout_frame;
    m_hits.clear();
    m_lists.clear();
    std::size_t vertices = 0;
    std::size_t indices = 0;
    for (std::size_t slot = 0; slot < m_draw_order.size(); ++slot) {
        draw_canvas(*m_draw_order[slot], static_cast<int>(slot), paint);
        // Without painting, rectangles and hit areas are still brought up to date, but the draw
        // data ends up with no lists.
        if (!paint) continue;
        const Impl::Out& o = m_impl->out[slot];
        UiDrawList l;
        l.sort_order = m_draw_order[slot]->sort_order;
        // These spans point into the slot's own buffers. A later slot may grow `out`, but moving a
        // vector hands its storage over, so they stay valid until the slot is painted again.
        l.vertices = o.vertices;
        l.indices = o.indices;
        l.commands = o.commands;
        m_lists.push_back(l);
        vertices += o.vertices.size();
        indices += o.indices.size();
    }
    m_draw_data.display_size = m_screen;
    // Set after the loop, since push_back may move the storage of m_lists.
    m_draw_data.lists = m_lists;
    m_draw_data.vertex_count = vertices;
    m_draw_data.index_count = indices;
}

void UiSystem::draw_canvas(Canvas& canvas, int slot, bool paint) {
    const float k = canvas.scale_for(m_screen);
    canvas.m_scale = k;
    Node root;
    // The root is measured in canvas units: a 1920 by 1080 screen at k = 1.5 is 1280 by 720.
    root.rect = {Vec2(0.0f), m_screen / k};
    root.scale = Vec2(k);
    root.clip = {Vec2(0.0f), m_screen};
    if (!paint) {
        walk(canvas.transform(), root, slot, true, nullptr);
        return;
    }
    const auto s = static_cast<std::size_t>(slot);
    ImDrawList& dl = m_impl->list(s);
    // The reset empties the clip and texture stacks, so both need a base entry before anything is
    // drawn.
    dl._ResetForNewFrame();
    dl.PushClipRectFullScreen();
    dl.PushTextureID(m_fonts->impl().atlas.TexID);
    UiPainter painter(dl, *m_fonts);
    walk(canvas.transform(), root, slot, true, &painter);

    if (Selectable* sel = m_events.selected(); sel && m_events.selection_visible()) {
        const RectTransform* rt = sel->rect_transform();
        // The outline belongs to one canvas, and only if this pass placed the selected object; a
        // hidden one keeps an older frame number.
        if (rt && rt->m_layout_frame == m_layout_frame && rt->m_canvas_slot == slot) {
            const float t = m_settings.selection_thickness;
            // rect_outline draws inward, so growing the rectangle by the thickness first puts the
            // line just outside the widget.
            const UiRect r{rt->m_screen.min - Vec2(t), rt->m_screen.max + Vec2(t)};
            painter.rect_outline(r, m_settings.selection_color, t, m_settings.selection_rounding);
        }
    }
    dl._PopUnusedDrawCmd();

    Impl::Out& o = m_impl->out[s];
    o.vertices.resize(static_cast<std::size_t>(dl.VtxBuffer.Size));
    // An empty buffer may have a null data pointer, which memcpy does not accept even for zero
    // bytes.
    if (!o.vertices.empty())
        std::memcpy(o.vertices.data(), dl.VtxBuffer.Data, o.vertices.size() * sizeof(UiVertex));
    o.indices.resize(static_cast<std::size_t>(dl.IdxBuffer.Size));
    if (!o.indices.empty())
        std::memcpy(o.indices.data(), dl.IdxBuffer.Data, o.indices.size() * sizeof(std::uint16_t));
    o.commands.clear();
    for (const ImDrawCmd& cmd : dl.CmdBuffer) {
        if (cmd.ElemCount == 0 || cmd.UserCallback) continue;
        UiDrawCommand c;
        c.texture = cmd.TextureId;
        c.clip_rect = Vec4(cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w);
        c.index_offset = cmd.IdxOffset;
        c.index_count = cmd.ElemCount;
        c.vertex_offset = cmd.VtxOffset;
        o.commands.push_back(c);
    }
}

void UiSystem::walk(Transform& t, const Node& parent, int slot, bool root, UiPainter* painter) {
    GameObject& go = t.game_object();
    // An inactive object ends its whole branch: its children are not drawn or hit, and their
    // stored rectangles keep their old values.
    if (!root && (!go.active_self() || !go.is_alive())) return;
    RectTransform* rt = root ? nullptr : go.get<RectTransform>();

    Node n = parent;
    if (!root) {
        n.rect = rt ? rt->compute_rect(parent.rect) : parent.rect;
        const Vec3 ls = t.local_scale();
        const Vec2 s(ls.x, ls.y);
        const Vec2 pivot = rt ? n.rect.min + rt->pivot * n.rect.size() : n.rect.center();
        // Scales about the pivot, which must stay where it is on screen. With parent offset 0 and
        // scale 1, a pivot at 100 and s = 0.5 give offset 50: point 100 maps to 50 + 50 = 100, and
        // 80 to 90.
        n.offset = parent.offset + parent.scale * pivot * (Vec2(1.0f) - s);
        n.scale = parent.scale * s;
    }
    const Vec2 a = n.offset + n.scale * n.rect.min;
    const Vec2 b = n.offset + n.scale * n.rect.max;
    // A negative scale swaps the corners, so they are sorted again.
    const UiRect screen{glm::min(a, b), glm::max(a, b)};
    const Vec2 abs_scale = glm::abs(n.scale);
    if (RectTransform* own = root ? go.get<RectTransform>() : rt) {
        own->m_local = n.rect;
        own->m_screen = screen;
        own->m_scale = abs_scale;
        own->m_clip = n.clip;
        own->m_layout_frame = m_layout_frame;
        own->m_canvas_slot = slot;
        // Lets the canvas's own object use the component cache and clip_children below; its
        // rectangle still comes from draw_canvas.
        if (!rt) rt = own;
    }

    Graphic* g = nullptr;
    GridLayout* grid = nullptr;
    if (rt) {
        // dynamic_cast is the walk's largest cost; look again only when components changed.
        std::uint64_t id_sum = 0;
        for (const auto& c : go.components())
            id_sum += c->id();
        if (go.components().size() != rt->m_cached_count || id_sum != rt->m_cached_id_sum) {
            rt->m_cached_count = go.components().size();
            rt->m_cached_id_sum = id_sum;
            rt->m_cached_graphic = first_live<Graphic>(go);
            rt->m_cached_grid = first_live<GridLayout>(go);
        }
        g = rt->m_cached_graphic;
        grid = rt->m_cached_grid;
    } else {
        g = first_live<Graphic>(go);
        grid = first_live<GridLayout>(go);
    }
    if (g && g->is_alive() && g->enabled()) {
        // Drawn before the children, so they appear on top; the hit areas are pushed in the same
        // order, which raycast relies on.
        if (painter) g->draw(*painter, screen, abs_scale);
        if (g->raycast_target) m_hits.push_back({Ref<Graphic>(g), screen, n.clip});
    }
    // Runs before the children are walked, so what it changes in them counts in this same layout.
    if (grid && grid->is_alive() && grid->enabled()) grid->arrange(n.rect.size());

    const bool clip = rt && rt->clip_children;
    if (clip) {
        // Narrowed only now, so clip_children limits the children and not the object's own graphic
        // or hit area.
        n.clip = intersect(n.clip, screen);
        if (painter) painter->push_clip(n.clip);
    }
    for (Transform* c : t.children())
        walk(*c, n, slot, false, painter);
    if (clip && painter) painter->pop_clip();
}

} // namespace siren::ui

#pragma once
// The render system: once per frame (the engine's render phase, after on_late_update) it
// collects the active renderers, cameras and the main light, culls each renderer against each
// camera's view, sorts (opaque front to back, transparent back to front), fits a shadow map
// around the camera, and hands the lists and the screen overlays to its backend.
//
// Add it to an engine with `engine.add_system<RenderSystem>(engine)` (null backend) or with a
// backend from create_gl_backend. Renderers, cameras and lights enter its lists while they are
// active and enabled, whether they were made before or after the system.
//
// Steady-state frames allocate nothing: every list keeps its storage from frame to frame.

#include "platform/render/light.h"
#include "platform/render/render_backend.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace siren {

/// What changed on screen since the previous frame.
enum class FrameChange {
    Nothing,     ///< every view, object and overlay as before: the frame was not drawn again
    CamerasOnly, ///< only cameras moved
    Scene,       ///< objects, lights, look or overlays changed
};

/// Counts of the last rendered frame.
struct RenderStats {
    int renderers = 0;      ///< active and enabled renderers with something to draw
    int visible = 0;        ///< of those, drawn in at least one view
    int culled = 0;         ///< of those, outside every view
    int opaque = 0;         ///< opaque draw items over all views
    int transparent = 0;    ///< transparent draw items over all views
    int shadow_casters = 0; ///< items drawn into shadow maps over all views
    int views = 0;          ///< cameras drawn
    int overlay_lists = 0;  ///< overlays drawn
    int overlay_commands = 0;
    int quality_level = 0;
};

class RenderSystem final : public EngineSystem {
public:
    /// A render system for `engine`, drawing through `backend` (null: the null backend). It
    /// picks up every active, enabled renderer, camera and light that already exists.
    explicit RenderSystem(Engine& engine, std::unique_ptr<RenderBackend> backend = nullptr,
                          RenderSystemSettings settings = {});
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    void on_render() override {
        if (m_drawing) render();
    }
    /// With drawing off (headless runs: nothing would show) the render phase does nothing and
    /// overlays submitted outside render() are dropped; render() called directly (a
    /// screenshot) still draws. On by default.
    void set_drawing(bool on) { m_drawing = on; }
    bool drawing() const { return m_drawing; }
    /// A texture the scene will show later (a sprite swapped in when something happens):
    /// offered to the backend with the meshes out of sight, so that it goes up ahead and not in
    /// the frame that first shows it. Held weakly; a few at most.
    void upload_ahead(const std::shared_ptr<const Texture>& texture) {
        if (!texture || m_ahead_textures.size() >= kPrefetchOffer / 2) return;
        for (const auto& t : m_ahead_textures)
            if (t.lock() == texture) return;
        m_ahead_textures.push_back(texture);
    }
    /// Puts the render settings back to their defaults for the next scene.
    void on_scene_unloading() override { reset_settings(); }

    /// Draws a frame now (the engine calls this once per frame). Overlays submitted since the
    /// last frame are drawn and then dropped.
    void render();

    /// The look of the current scene; change it freely between frames.
    RenderSettings& settings() { return m_settings; }
    const RenderSettings& settings() const { return m_settings; }
    void reset_settings() { m_settings = RenderSettings{}; }
    const RenderSystemSettings& system_settings() const { return m_system_settings; }
    void set_system_settings(const RenderSystemSettings& settings);

    /// Output size in pixels (a window passes its drawable size each frame). Sizes below one
    /// pixel are raised to one; above 16384 lowered to it.
    void set_output_size(int width, int height);
    int output_width() const { return m_width; }
    int output_height() const { return m_height; }

    RenderBackend& backend() { return *m_backend; }
    /// Replaces the backend (null: the null backend) and returns the old one.
    std::unique_ptr<RenderBackend> set_backend(std::unique_ptr<RenderBackend> backend);

    /// Queues a screen overlay for the next frame (copied; storage is reused). Submit during the
    /// frame before the render phase, e.g. from on_late_update or an overlay source; overlays
    /// draw in submission order. Textures it names must live until that frame is drawn.
    void submit_overlay(const DrawList2D& list);
    using OverlaySource = std::function<void(RenderSystem&)>;
    /// `source` is called in every frame's render, after the 3D lists are made and before the
    /// overlays are drawn, so it can submit_overlay whatever order systems were added in.
    /// Returns an id for remove_overlay_source.
    int add_overlay_source(OverlaySource source);
    void remove_overlay_source(int id);

    const RenderStats& stats() const { return m_stats; }
    /// What changed in the last frame. With FrameChange::Nothing the backend was not called:
    /// the picture on screen is still right, and a window need not present again.
    FrameChange last_change() const { return m_last_change; }
    /// Frames left out because nothing changed, since the system was made.
    std::uint64_t skipped_frames() const { return m_skipped_frames; }
    /// Draws the next frame even if nothing changed (after a resize, a new backend, a
    /// screenshot request).
    void invalidate() { m_force_draw = true; }
    /// Whether the player has left the scene alone (the window's main loop says so): an idle
    /// scene's views use RenderSettings::idle_render_scale. A change draws the next frame.
    void set_idle(bool idle) {
        if (idle != m_idle) m_force_draw = true;
        m_idle = idle;
    }
    bool idle() const { return m_idle; }
    /// Asks the next frame to build draw states of the quality level's list (warm_up_states)
    /// ahead, hidden, for up to `microseconds` (at least one state): for scenes where the
    /// player waits and a long frame is not felt. Draws that frame even if nothing changed,
    /// until the whole list is built. Never while driving.
    void warm_up_programs(int microseconds) {
        m_warm_up_microseconds = std::max(microseconds, 0);
        if (m_warmed_level != m_engine.quality_level()) m_force_draw = true;
    }
    /// The views handed to the backend in the last frame. The spans are valid until the next
    /// render; the meshes and materials they point at only while their owners live.
    std::span<const ViewData> last_views() const { return {m_views.data(), m_view_count}; }

    /// The last frame's pixels (see RenderBackend::read_pixels).
    bool read_pixels(PixelImage& out) { return m_backend->read_pixels(out); }
    /// Writes the last frame as a PNG file. False (with `error`) when there is no frame or the
    /// file cannot be written.
    bool save_png(const std::string& path, std::string* error = nullptr);

    /// The light used this frame: the active, enabled light of highest intensity.
    Light* main_light() const;
    const std::vector<Camera*>& cameras() const { return m_cameras; }
    const std::vector<Renderer*>& renderers() const { return m_renderers; }

private:
    friend class Renderer;
    friend class Camera;
    friend class Light;
    void add_renderer(Renderer& r);
    void remove_renderer(Renderer& r);
    void add_camera(Camera& c);
    void remove_camera(Camera& c);
    void add_light(Light& l);
    void remove_light(Light& l);

    struct Prepared {
        Renderer* renderer;
        DrawItem item;
        Aabb bounds;
        bool transparent;
        bool casts;
    };
    struct ViewLists {
        std::vector<DrawItem> opaque;
        std::vector<DrawItem> transparent;
        std::vector<DrawItem> casters;
        std::uint64_t shadow_hash = 0; ///< what the shadow map of this view would hold
    };

    void prepare_renderers();
    void build_view(Camera& camera, ViewLists& lists, ViewData& view, const Light* light,
                    const QualityLevelSettings& quality);

    Engine& m_engine;
    std::unique_ptr<RenderBackend> m_backend;
    RenderSystemSettings m_system_settings;
    RenderSettings m_settings;
    int m_width;
    int m_height;

    std::vector<Renderer*> m_renderers;
    std::vector<Camera*> m_cameras;
    std::vector<Light*> m_lights;

    std::shared_ptr<Material> m_default_lit;
    std::shared_ptr<Material> m_default_sprite;

    // Per-frame lists, kept between frames for their storage.
    std::vector<Prepared> m_prepared;
    /// Meshes out of sight offered to the backend for an upload ahead, a few a frame in turn.
    static constexpr std::size_t kPrefetchOffer = 64;
    std::vector<const Mesh*> m_prefetch = std::vector<const Mesh*>(kPrefetchOffer);
    std::vector<const Texture*> m_prefetch_textures = std::vector<const Texture*>(kPrefetchOffer);
    std::size_t m_prefetch_cursor = 0;
    std::vector<std::weak_ptr<const Texture>> m_ahead_textures;
    std::vector<Camera*> m_sorted_cameras;
    std::vector<ViewLists> m_view_lists;
    std::vector<ViewData> m_views;
    std::size_t m_view_count = 0;
    std::vector<DrawList2D> m_overlays;
    std::size_t m_overlay_count = 0;
    std::vector<std::pair<int, OverlaySource>> m_overlay_sources;
    int m_next_source_id = 1;
    bool m_warned_camera = false;
    RenderStats m_stats;
    FrameChange m_last_change = FrameChange::Scene;
    bool m_idle = false;
    int m_warm_up_microseconds = -1; ///< asked for the next frame (see warm_up_programs)
    int m_warmed_level = -1;         ///< the quality level whose whole list is built
    std::uint64_t m_skipped_frames = 0;
    std::uint64_t m_scene_hash = 0;
    std::uint64_t m_camera_hash = 0;
    bool m_force_draw = true;
    std::uint64_t m_shadow_hash = 0;
    bool m_shadow_map_valid = false; ///< the backend's map holds m_shadow_hash
    bool m_drawing = true;
    bool m_rendering = false;
    std::uint64_t hash_scene() const;
    std::uint64_t hash_cameras() const;
};

} // namespace siren

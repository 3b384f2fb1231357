#pragma once
// The OpenGL 3.3 core backend's class, shared by its two source files (render_gl.cpp: set-up,
// targets, uploads and the frame; render_gl_programs.cpp: shader programs, sky and overlays).
// Internal to platform/render: include it nowhere else. It names no OpenGL type, so OpenGL's
// header stays in the .cpp files (GLuint is unsigned, GLint and GLsizei int).

#include "platform/core/log.h"
#include "platform/render/gl_mesh_prep.h"
#include "platform/render/render_backend.h"
#include "platform/render/texture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace siren::gl_backend {

/// A depth texture of the shadow map's kind, `side` texels a side, bound to GL_TEXTURE_2D: 16-bit
/// depth, filtered comparisons, clamped. The shadow map and the programs built ahead share it, so
/// that a program built ahead samples the same kind of texture as the real draw.
unsigned make_shadow_depth_texture(int side);

inline const void* gl_offset(std::size_t bytes) {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(bytes));
}

inline std::uint8_t to_byte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

inline float to_linear(float c) {
    return c > 0.0f ? std::pow(c, 2.2f) : 0.0f;
}
inline Vec3 to_linear(Color c) {
    return {to_linear(c.r), to_linear(c.g), to_linear(c.b)};
}

/// Triangles with a longer edge (metres of the mesh) are split for drawing, unless that would
/// more than double the mesh's vertices and add kSplitExtraVertices (a plain kilometres wide
/// is cheaper fogged per pixel than drawn as thousands of triangles, most of them hidden).
inline constexpr float kSplitEdge = 48.0f;
inline constexpr std::size_t kSplitExtraVertices = 1024;
/// Curved surfaces at least this smooth are lit per pixel: their highlight is too sharp for
/// the vertices.
inline constexpr float kCurvedHighlight = 0.3f;

/// Frames between two sweeps for meshes and textures that died, whose uploads are released.
inline constexpr std::uint64_t kSweepFrames = 120;
/// Time a frame may spend uploading meshes out of sight ahead (see FrameData::prefetch).
inline constexpr std::chrono::microseconds kUploadsAheadTime{1500};

/// Kinds of problems, each logged once per backend.
enum Problem : unsigned {
    kProblemGlError = 1u << 0,
    kProblemBadOverlay = 1u << 1,
    kProblemFramebuffer = 1u << 2,
};

/// A framebuffer with a colour and/or depth attachment.
struct Target {
    unsigned fbo = 0;
    unsigned color = 0; // renderbuffer
    unsigned depth = 0; // renderbuffer, or the shadow map texture
    int width = 0;
    int height = 0;
    int samples = 0;

    void release(); ///< the framebuffer and colour renderbuffer (not the depth attachment)
};

class GlBackend final : public RenderBackend {
public:
    GlBackend(Log& log, GlBackendSettings settings) : m_log(log), m_settings(settings) {}
    ~GlBackend() override;
    GlBackend(const GlBackend&) = delete;
    GlBackend& operator=(const GlBackend&) = delete;

    bool init(std::string& error);
    const char* name() const override { return "gl"; }
    void render_frame(const FrameData& frame) override;
    bool read_pixels(PixelImage& out) override;
    void present() override;
    void finish() override;
    const BackendStats& stats() const override { return m_stats; }
    std::span<const std::uint32_t> drawn_states() const override { return m_drawn_states; }

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        std::ptrdiff_t vbo_bytes = 0, ibo_bytes = 0;
        int index_count = 0;
        float longest_edge = 0.0f; ///< of any triangle, in the mesh's own units
        bool curved = false;       ///< some vertex normal leans off its triangle's face
        std::uint64_t revision = 0;
        std::weak_ptr<const void> life; ///< expires when the mesh dies
    };
    struct GpuTexture {
        unsigned id = 0;
        std::uint64_t revision = 0;
        std::weak_ptr<const void> life; ///< expires when the texture dies
    };
    struct MeshProgram {
        unsigned id = 0;
        int model, normal_matrix, view_projection, base_color, emission, smoothness,
            camera_position, light_direction, light_color, ambient_sky, ambient_ground,
            shadow_matrix, shadow_params, shadow_center, fog_params, fog_color, texture, shadow_map,
            shadow_pairs;
        std::uint64_t view_stamp = 0; ///< the view whose uniforms it holds
    };
    /// Variant key: lit (1 bit), shadow taps 0/1/4 (2 bits), textured (1 bit), fog mode
    /// (2 bits), lit at the vertices (1 bit; never textured), fogged per pixel (1 bit), then
    /// instanced (1 bit: placement and colour per instance).
    static unsigned variant_key(bool lit, int shadow_taps, bool textured, FogMode fog,
                                bool per_vertex, bool pixel_fog = false, bool instanced = false) {
        const unsigned taps = shadow_taps >= 4 ? 2u : shadow_taps > 0 ? 1u : 0u;
        return (lit ? 1u : 0u) | taps << 1 | (textured ? 1u : 0u) << 3 |
               static_cast<unsigned>(fog) << 4 | (per_vertex ? 1u : 0u) << 6 |
               (per_vertex && pixel_fog ? 1u : 0u) << 7 | (instanced ? 1u : 0u) << 8;
    }
    static constexpr unsigned kVariantCount = 512;
    static constexpr unsigned kInstancedBit = 1u << 8;
    MeshProgram* mesh_program(unsigned key);
    void set_view_uniforms(MeshProgram& p);

    void problem(Problem kind, const std::string& text);
    bool ensure_color_target(Target& t, int width, int height, int samples, bool depth);
    bool ensure_shadow_map(int resolution);
    const GpuMesh* mesh_for(const Mesh& mesh);
    unsigned texture_for(const Texture* texture);
    void evict_unused();

    void draw_view(const ViewData& view, unsigned target, int scene_width, int scene_height);
    void draw_shadow_map(const ViewData& view);
    void draw_casters(const ViewData& view, bool still);
    /// Texels of the shadow map (x0, y0 inclusive, x1, y1 exclusive).
    struct TexelRect {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
        TexelRect united(const TexelRect& o) const {
            if (empty()) return o;
            if (o.empty()) return *this;
            return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
        }
    };
    /// Where the view's moving casters fall in the shadow map.
    TexelRect moving_casters_rect(const ViewData& view) const;
    bool ensure_still_shadow(int resolution);
    /// Brings the still layer to the view's placement when the map only moved by whole texels
    /// along its own axes (same light frame): the part both placements share is copied, the
    /// strips that came in are drawn. Leaves the map equal to the new layer. False (nothing
    /// done) when the placement is not such a shift.
    bool scroll_still_layer(const ViewData& view);
    void draw_sky(const ViewData& view);
    void draw_items(std::span<const DrawItem> items, bool transparent);

    // Instancing (render_gl_instancing.cpp). Copies of one mesh with the same program and
    // material settings (a highway's traffic cars, the rain's streaks) are drawn in one
    // instanced draw; each keeps its placement and colour. The opaque list's order only saves
    // shading (front to back), so a group is drawn where its first item stands.
    /// Program variant key (without the instanced bit) an item is drawn with.
    unsigned item_variant(const DrawItem& item, const GpuMesh& gpu, unsigned texture) const;
    /// Groups `items` (shadow casters: by mesh alone) into m_plan: per item kAlone, kInGroup or
    /// the index of the group it starts in m_groups; appends the instances to m_instances.
    void plan_instances(std::span<const DrawItem> items, bool casters, std::vector<int>& plan);
    /// Plans the view's casters and opaque items and uploads their instances in one go (a
    /// buffer written while a draw of the frame still uses it would wait for that draw).
    void prepare_instances(const ViewData& view, bool casters);
    /// Draws `count` instances of `gpu` from instance `first` of the uploaded buffer.
    void draw_instanced(const GpuMesh& gpu, int first, int count);

    struct InstanceData {
        float model[16];
        float color[4]; ///< the material's colour times the tint (mesh programs)
    };
    struct DrawGroup {
        int first = 0; ///< in m_instances
        int count = 0;
    };
    struct GroupKey {
        const Mesh* mesh = nullptr;
        unsigned variant = 0, texture = 0;
        float smoothness = 0.0f;
        Color emission;
        bool double_sided = false, mirrored = false, still = false;
        bool eligible = false;
    };
    static constexpr int kAlone = -1;   ///< drawn on its own
    static constexpr int kInGroup = -2; ///< drawn with the group of an earlier item
    std::vector<InstanceData> m_instances;
    std::vector<DrawGroup> m_groups;
    std::vector<int> m_opaque_plan, m_caster_plan;
    std::vector<GroupKey> m_group_keys;
    std::vector<std::uint32_t> m_group_order;
    unsigned m_instance_vbo = 0;
    std::ptrdiff_t m_instance_vbo_bytes = 0;
    bool m_planned = false; ///< m_opaque_plan / m_caster_plan belong to the view being drawn
    void resolve_scene();
    /// Stretches a picture drawn into the window's corner (scene_w x scene_h) over the window
    /// (width x height).
    void stretch_corner(int scene_w, int scene_h, int width, int height);
    void draw_overlay(const DrawList2D& list);

    // Programs built ahead (render_gl_warm_up.cpp). A software rasteriser compiles a program
    // at its first draw in each new draw state (see draw_state_key); one hidden draw in that
    // state, into the target the views draw into, builds it ahead of the scene that needs it.
    /// Texture kind bits of a draw state (format, filter, wrap, sides powers of two).
    static std::uint32_t texture_state(const Texture* texture);
    /// Notes a draw state drawn (and logs it when asked to, see drawn_states).
    void note_state(std::uint32_t key) {
        const auto at = std::lower_bound(m_drawn_states.begin(), m_drawn_states.end(), key);
        if (at == m_drawn_states.end() || *at != key) note_new_state(at, key);
    }
    void note_new_state(std::vector<std::uint32_t>::iterator at, std::uint32_t key);
    /// Draws the frame's warm-up states not drawn yet, into `target`, within its time.
    void warm_up(const FrameData& frame, unsigned target, int scene_w, int scene_h);
    /// One hidden draw in state `key`; false when the state cannot be drawn here.
    bool warm_state(std::uint32_t key, unsigned target, int scene_w, int scene_h);
    std::vector<std::uint32_t> m_drawn_states; ///< sorted
    std::vector<std::uint32_t> m_warmed;       ///< sorted: built ahead for m_warm_level
    int m_warm_level = -1;
    std::shared_ptr<Mesh> m_warm_mesh;
    std::vector<std::shared_ptr<Texture>> m_warm_textures;
    unsigned m_warm_shadow[2] = {}; ///< depth textures: sides powers of two, and not
    unsigned m_warm_caster_fbo = 0;
    std::FILE* m_state_log = nullptr; ///< SIREN_DRAW_STATES: every new draw state, a line each
    int m_state_level = 0;            ///< the quality level of the frame being drawn

    Log& m_log;
    GlBackendSettings m_settings;
    BackendStats m_stats;
    unsigned m_logged = 0;
    std::uint64_t m_frame = 0;
    int m_max_samples = 0;

    MeshProgram m_mesh[kVariantCount];
    bool m_mesh_failed[kVariantCount] = {};
    const ViewData* m_view = nullptr; // the view being drawn
    MeshProgram* m_current_mesh_program = nullptr;
    std::uint64_t m_view_stamp = 0;
    bool m_software = false; // a software rasteriser: no multisampling
    unsigned m_shadow_program = 0;
    int m_shadow_model = -1, m_shadow_vp = -1;
    unsigned m_shadow_instanced_program = 0;
    int m_shadow_instanced_vp = -1;
    struct SkyProgram {
        unsigned id = 0;
        int rotation_projection = -1, top = -1, horizon = -1, ground = -1, sun_dir = -1,
            sun_color = -1, sun = -1, haze = -1, fog_color = -1;
    };
    SkyProgram m_sky[2]; // the dome, the sun's quad
    unsigned m_dome_vao = 0, m_dome_vbo = 0, m_dome_ibo = 0;
    int m_dome_index_count = 0;
    unsigned m_sun_vao = 0, m_sun_vbo = 0;
    bool build_sky(std::string& error);
    unsigned m_overlay_program = 0;
    int m_overlay_display = -1, m_overlay_texture = -1;

    unsigned m_overlay_vao = 0, m_overlay_vbo = 0, m_overlay_ibo = 0;
    std::ptrdiff_t m_overlay_vbo_bytes = 0, m_overlay_ibo_bytes = 0;
    unsigned m_white = 0;
    unsigned m_dummy_shadow = 0;
    std::string m_mesh_error;

    Target m_scene;   // 3D views when they need a resolve: multisampled or at the render scale
    Target m_resolve; // single-sample copy of m_scene, or of the window's corner, to be scaled
    Target m_output;  // the finished frame at the output size (offscreen contexts only)
    unsigned m_output_fbo = 0; // where the finished frame is: 0 (the window) or m_output.fbo
    Target m_shadow;           // depth-only, m_shadow.depth is the shadow map texture
    // The still casters alone (depth renderbuffer), copied into the map each frame before the
    // moving ones are drawn; holds while m_still_hash is the light's still_casters_hash.
    Target m_still_shadow;
    std::uint64_t m_still_hash = 0;
    Mat4 m_still_view_projection{1.0f}; // the light placement the layer was drawn for
    bool m_still_valid = false;
    // The map is the still layer with the moving casters drawn over m_moving_rect alone.
    bool m_map_is_layered = false;
    TexelRect m_moving_rect;
    bool m_has_frame = false;
    bool m_corner_ready = false; // the copies of stretch_corner were made once
    bool m_shadows_this_view = false;

    std::unordered_map<const Mesh*, GpuMesh> m_meshes;
    std::unordered_map<const Texture*, GpuTexture> m_textures;
    std::vector<GpuVertex> m_vertex_scratch;
    std::vector<std::uint32_t> m_index_scratch;
    SplitScratch m_split_scratch;
    std::vector<DrawItem> m_depth_first; // transparent items whose depth goes first (one surface)
};

} // namespace siren::gl_backend

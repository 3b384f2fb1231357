#pragma once
// The interface between the render system (which decides what to draw) and a backend (which
// draws it). Two backends exist: OpenGL 3.3 core (render_gl.cpp) and null (render_null.cpp),
// which needs no graphics context and draws nothing; headless runs and unit tests use it.
//
// Each frame the render system hands the backend one FrameData: every camera's view with its
// culled, sorted draw lists, then the screen overlays. Everything referenced by a FrameData is
// valid only during render_frame.

#include "platform/core/color.h"
#include "platform/core/math.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list_2d.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/pixel_image.h"
#include "platform/render/render_settings.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace siren {

class Log;

/// One mesh to draw.
struct DrawItem {
    const Mesh* mesh = nullptr;         ///< valid (Mesh::is_valid), at least one triangle
    const Material* material = nullptr; ///< never null
    const Texture* texture = nullptr;   ///< the picture to use (the material's or a sprite's)
    Mat4 model{1.0f};                   ///< object to world
    Color tint = Color::white();        ///< multiplied with the material colour
    float distance = 0.0f;              ///< along the camera's forward axis to the box centre
    Aabb bounds;                        ///< world box of what is drawn (empty: unknown)
    bool receive_shadows = true;
    bool double_sided = false;
    bool mirrored = false; ///< model has a negative determinant (winding flips)
    int sorting_order = 0; ///< the renderer's sorting order
    std::uint64_t id = 0;  ///< the renderer's id; breaks ties so the order is stable
    /// Mesh and placement unchanged for a while (see RenderSystem): a shadow caster that the
    /// backend may keep in a layer of its own instead of drawing it again every frame.
    bool still = false;
};

/// The light and shadow map of one view.
struct LightData {
    bool enabled = false;
    Vec3 direction{0.0f, -1.0f, 0.0f}; ///< unit, the way the light travels
    Color color = Color::white();      ///< the light's colour
    float intensity = 1.0f;            ///< multiplies the colour
    bool shadows = false;              ///< a shadow map is drawn for this view
    int shadow_resolution = 0;         ///< pixels per side
    float shadow_strength = 1.0f;      ///< 0..1
    Mat4 shadow_view_projection{1.0f}; ///< world to the light's clip space (OpenGL, -1..1)
    Vec3 shadow_center{0.0f};          ///< centre of the shadowed sphere around the camera
    float shadow_radius = 0.0f;        ///< its radius in metres; shadows fade out at the rim
    int shadow_taps = 1;               ///< filtered lookups per pixel: 1 or 4
    bool reuse_shadow_map = false; ///< the map of the previous frame still holds (not drawn again)
    /// Hash of the map's placement and of its still casters (DrawItem::still): while it stays
    /// the same, a layer of those casters drawn earlier still holds.
    std::uint64_t still_casters_hash = 0;
};

/// One camera's picture.
struct ViewData {
    Mat4 view{1.0f};            ///< world to OpenGL eye space (see Camera::view_matrix)
    Mat4 projection{1.0f};      ///< eye to clip space
    Mat4 view_projection{1.0f}; ///< projection * view
    Vec3 camera_position{0.0f};
    CameraClear clear = CameraClear::Sky;
    Color background = Color::black();
    const RenderSettings* settings = nullptr;
    LightData light;
    std::span<const DrawItem> opaque;      ///< front to back
    std::span<const DrawItem> transparent; ///< back to front (then by sorting order)
    std::span<const DrawItem> shadow_casters;
};

struct FrameData {
    int width = 0; ///< output size in pixels
    int height = 0;
    QualityLevelSettings quality;
    /// The quality level's own render scale: quality.render_scale is lower while a scene is
    /// left alone (RenderSettings::idle_render_scale), for a while.
    float level_render_scale = 1.0f;
    std::span<const ViewData> views;      ///< in drawing order; none: the frame is black
    std::span<const DrawList2D> overlays; ///< drawn over the views in order
    /// Meshes of the scene that no view shows this frame, a few each frame in turn: a backend
    /// may upload those it has not yet (a few a frame), so that a mesh that comes into sight
    /// later is drawn without an upload in that frame.
    std::span<const Mesh* const> prefetch;
    /// The textures of those meshes' renderers (null where none): uploaded ahead likewise.
    std::span<const Texture* const> prefetch_textures;
    /// The quality level (kQualityLowest..kQualityHighest) the frame is drawn at.
    int quality_level = 0;
    /// Draw states (see draw_state_key) to build ahead in this frame, hidden, where the player
    /// waits (a still picture, a loading screen), and the time it may spend on them: at least
    /// one state is built, more while the time lasts. Negative: none.
    std::span<const std::uint32_t> warm_up;
    int warm_up_microseconds = -1;
};

/// A draw state: what a software rasteriser (llvmpipe) compiles a draw's shaders for, beside
/// the target's formats. Bits 0-8 are the mesh program's variant (the GL backend's key); then:
inline constexpr std::uint32_t kStateBlended = 1u << 9;   ///< see-through: blended, no depth write
inline constexpr std::uint32_t kStateAdditive = 1u << 10; ///< blended by adding
inline constexpr std::uint32_t kStateTwoSided = 1u << 11; ///< no face culling
/// A textured program's picture: bit 12 a coverage mask, 13-14 the filter, 15 repeated, 16-17
/// sides that are powers of two (width, height).
inline constexpr int kStateTextureShift = 12;
inline constexpr std::uint32_t kStateShadowNpot =
    1u << 18; ///< the shadow map's side is not a power of two
/// What is drawn: a mesh program (0), the sky's dome (1) or sun (2), a see-through surface's
/// depth (3), shadow casters (4) or copies of one (5).
inline constexpr int kStateKindShift = 24;
enum class DrawStateKind : std::uint32_t { Mesh, SkyDome, Sun, DepthFirst, Caster, CasterCopies };
inline constexpr std::uint32_t draw_state_key(DrawStateKind kind, std::uint32_t bits = 0) {
    return static_cast<std::uint32_t>(kind) << kStateKindShift | bits;
}
/// The draw states the game's scenes draw at a quality level, in the order a player meets
/// them (the garage first, then the first levels): the list the GL backend builds ahead.
std::span<const std::uint32_t> warm_up_states(int quality_level);

/// What the backend did in the last frame.
struct BackendStats {
    std::uint64_t frames = 0;
    int draw_calls = 0;            ///< draws in the views (shadow pass not counted)
    int vertex_lit_draw_calls = 0; ///< of those, lit at their vertices
    long long triangles = 0;       ///< triangles of those draws
    int shadow_draw_calls = 0;     ///< draws into shadow maps
    /// Texels of the still shadow casters' layer drawn (all of it, or the strips a step of the
    /// map brought in; 0 while the layer holds).
    long long shadow_layer_texels = 0;
    int instanced_draw_calls = 0; ///< of the views' draws, those of several copies of a mesh
    int instanced_items = 0;      ///< items those drew (each would be a draw of its own)
    int overlay_draw_calls = 0;
    int skipped = 0;         ///< items or overlay commands refused (bad ranges, missing data)
    int errors = 0;          ///< graphics API errors seen while drawing the frame
    int uploads = 0;         ///< meshes and textures uploaded (or uploaded again) for the frame
    int resident_meshes = 0; ///< meshes whose upload the backend keeps, after the frame
    int warmed_up = 0;       ///< draw states built ahead in the frame (see FrameData::warm_up)
    int warm_up_left = 0;    ///< of the frame's warm-up list, those still to build
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    /// "gl" or "null".
    virtual const char* name() const = 0;
    /// Draws one frame. Does not present it: a window shows it afterwards.
    virtual void render_frame(const FrameData& frame) = 0;
    /// The last finished frame as RGBA8, rows top to bottom, at the output size. Returns false
    /// (and leaves `out` empty) when no frame was drawn or the backend keeps no pixels (null).
    virtual bool read_pixels(PixelImage& out) = 0;
    /// Waits until the graphics driver has finished the frames drawn so far (benchmarks).
    virtual void finish() {}
    /// Copies the last finished frame to the default framebuffer, for a window that shows a
    /// frame later than it is drawn (the browser's, once what it shows is saved). Backends
    /// that present as they draw, or have no window, do nothing.
    virtual void present() {}
    virtual const BackendStats& stats() const = 0;
    /// Every draw state (see draw_state_key) drawn so far, sorted; none for a backend that
    /// compiles nothing per state (null). With SIREN_DRAW_STATES=FILE in the environment the GL
    /// backend also appends each new one to FILE as "quality-level 0xKEY".
    virtual std::span<const std::uint32_t> drawn_states() const { return {}; }
};

/// A backend that draws nothing and needs no graphics context. It still counts what it is
/// given (draw calls, overlay commands), so tests can check the render system's lists.
std::unique_ptr<RenderBackend> create_null_backend();

struct GlBackendSettings {
    /// Copy each finished frame to the default framebuffer (a window's back buffer). Offscreen
    /// contexts leave this off: frames stay in the backend's own framebuffer.
    bool present_to_default_framebuffer = false;
    /// Flat, untextured faces lit at their vertices where that gives the same picture (their
    /// light is the same at every pixel, their triangles short enough for the fog): each pixel
    /// then costs a shadow lookup instead of the whole lighting. Off: every pixel lit on its
    /// own (to compare the two).
    bool vertex_lighting = true;
    /// Copies of one mesh drawn alike but for their placement and colour (traffic, rain) go in
    /// one instanced draw. Off: a draw per item (to compare the two).
    bool instancing = true;
};

struct GlBackendResult {
    std::unique_ptr<RenderBackend> backend; ///< null on failure
    std::string error;                      ///< why it failed
};

/// An OpenGL 3.3 core backend on the context current on this thread. The context must stay
/// current whenever the backend is used and outlive it. Fails (with a message) when the
/// context is older than 3.3 or a shader does not compile. Errors at draw time are logged to
/// `log`, once per kind.
GlBackendResult create_gl_backend(Log& log, GlBackendSettings settings = {});

} // namespace siren

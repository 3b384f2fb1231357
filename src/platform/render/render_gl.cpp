// The OpenGL 3.3 core backend.
//
// A frame goes to the output: the window's framebuffer when the backend presents into a window,
// or an output target of our own (offscreen contexts; screenshots read it). The 3D views are
// drawn straight into the output when the quality level asks for neither multisampling nor a
// render scale; otherwise into a scene target of our own (multisampled, possibly down-scaled),
// which is resolved and stretched into the output. The overlays go on top in the same pass.
// So the quality level can change without recreating the window, and the same path works
// with no window at all.
//
// Software rasterisers (Mesa's llvmpipe) pay for every pixel and every shader instruction:
// on them multisampling is off whatever the quality level asks, the sky is drawn after the
// opaque scene behind it with the depth test (so covered pixels are never shaded), and each
// mesh draw uses a program built for exactly what it needs (see gl_shaders.cpp).

#include "platform/core/log.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/render_backend.h"
#include "platform/render/texture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <unordered_map>
#include <vector>

// OpenGL straight from the headers: Mesa's libOpenGL exports every core function.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

namespace siren {

namespace {

struct GpuVertex {
    float position[3];
    float normal[3];
    float uv[2];
    std::uint8_t color[4];
};
static_assert(sizeof(GpuVertex) == 36);

const void* gl_offset(std::size_t bytes) {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(bytes));
}

std::uint8_t to_byte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

float to_linear(float c) {
    return c > 0.0f ? std::pow(c, 2.2f) : 0.0f;
}
Vec3 to_linear(Color c) {
    return {to_linear(c.r), to_linear(c.g), to_linear(c.b)};
}

/// Frames an unused mesh or texture is kept on the GPU before it is released.
constexpr std::uint64_t kEvictAfterFrames = 600;

/// Kinds of problems, each logged once per backend.
enum Problem : unsigned {
    kProblemGlError = 1u << 0,
    kProblemBadOverlay = 1u << 1,
    kProblemFramebuffer = 1u << 2,
};

/// A framebuffer with a colour and/or depth attachment.
struct Target {
    GLuint fbo = 0;
    GLuint color = 0; // renderbuffer
    GLuint depth = 0; // renderbuffer, or the shadow map texture
    int width = 0;
    int height = 0;
    int samples = 0;

    void release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteRenderbuffers(1, &color);
        fbo = color = 0;
        width = height = samples = 0;
    }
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
    void finish() override { glFinish(); }
    const BackendStats& stats() const override { return m_stats; }

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizeiptr vbo_bytes = 0, ibo_bytes = 0;
        GLsizei index_count = 0;
        std::uint64_t revision = 0;
        std::uint64_t last_used = 0;
    };
    struct GpuTexture {
        GLuint id = 0;
        std::uint64_t revision = 0;
        std::uint64_t last_used = 0;
    };
    struct MeshProgram {
        GLuint id = 0;
        GLint model, normal_matrix, view_projection, base_color, emission, smoothness,
            camera_position, light_direction, light_color, ambient_sky, ambient_ground,
            shadow_matrix, shadow_params, shadow_center, fog_params, fog_color, texture,
            shadow_map;
        std::uint64_t view_stamp = 0; ///< the view whose uniforms it holds
    };
    /// Variant key: lit (1 bit), shadow taps 0/1/4 (2 bits), textured (1 bit), fog mode (2 bits).
    static unsigned variant_key(bool lit, int shadow_taps, bool textured, FogMode fog) {
        const unsigned taps = shadow_taps >= 4 ? 2u : shadow_taps > 0 ? 1u : 0u;
        return (lit ? 1u : 0u) | taps << 1 | (textured ? 1u : 0u) << 3 |
               static_cast<unsigned>(fog) << 4;
    }
    static constexpr unsigned kVariantCount = 64;
    MeshProgram* mesh_program(unsigned key);
    void set_view_uniforms(MeshProgram& p);

    void problem(Problem kind, const std::string& text);
    bool ensure_color_target(Target& t, int width, int height, int samples, bool depth);
    bool ensure_shadow_map(int resolution);
    const GpuMesh* mesh_for(const Mesh& mesh);
    GLuint texture_for(const Texture* texture);
    void evict_unused();

    void draw_view(const ViewData& view, GLuint target, int scene_width, int scene_height);
    void draw_shadow_map(const ViewData& view);
    void draw_sky(const ViewData& view);
    void draw_items(std::span<const DrawItem> items, bool transparent);
    void resolve_scene();
    void draw_overlay(const DrawList2D& list);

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
    GLuint m_shadow_program = 0;
    GLint m_shadow_model = -1, m_shadow_vp = -1;
    struct SkyProgram {
        GLuint id = 0;
        GLint rotation_projection = -1, top = -1, horizon = -1, ground = -1, sun_dir = -1,
              sun_color = -1, sun = -1, haze = -1, fog_color = -1;
    };
    SkyProgram m_sky[2]; // the dome, the sun's quad
    GLuint m_dome_vao = 0, m_dome_vbo = 0, m_dome_ibo = 0;
    GLsizei m_dome_index_count = 0;
    GLuint m_sun_vao = 0, m_sun_vbo = 0;
    bool build_sky(std::string& error);
    GLuint m_overlay_program = 0;
    GLint m_overlay_display = -1, m_overlay_texture = -1;

    GLuint m_overlay_vao = 0, m_overlay_vbo = 0, m_overlay_ibo = 0;
    GLsizeiptr m_overlay_vbo_bytes = 0, m_overlay_ibo_bytes = 0;
    GLuint m_white = 0;
    GLuint m_dummy_shadow = 0;
    std::string m_mesh_error;

    Target m_scene;   // 3D views when they need a resolve: multisampled or at the render scale
    Target m_resolve; // single-sample copy of m_scene when it must also be scaled
    Target m_output;  // the finished frame at the output size (offscreen contexts only)
    GLuint m_output_fbo = 0; // where the finished frame is: 0 (the window) or m_output.fbo
    Target m_shadow;  // depth-only, m_shadow.depth is the shadow map texture
    bool m_has_frame = false;
    bool m_shadows_this_view = false;

    std::unordered_map<const Mesh*, GpuMesh> m_meshes;
    std::unordered_map<const Texture*, GpuTexture> m_textures;
    std::vector<GpuVertex> m_vertex_scratch;
};

GlBackend::~GlBackend() {
    for (auto& [mesh, gpu] : m_meshes) {
        glDeleteVertexArrays(1, &gpu.vao);
        glDeleteBuffers(1, &gpu.vbo);
        glDeleteBuffers(1, &gpu.ibo);
    }
    for (auto& [texture, gpu] : m_textures)
        glDeleteTextures(1, &gpu.id);
    m_scene.release();
    m_resolve.release();
    m_output.release();
    if (m_scene.depth) glDeleteRenderbuffers(1, &m_scene.depth);
    if (m_shadow.fbo) glDeleteFramebuffers(1, &m_shadow.fbo);
    if (m_shadow.depth) glDeleteTextures(1, &m_shadow.depth);
    const GLuint textures[2] = {m_white, m_dummy_shadow};
    glDeleteTextures(2, textures);
    const GLuint sky_vaos[2] = {m_dome_vao, m_sun_vao};
    glDeleteVertexArrays(2, sky_vaos);
    const GLuint sky_buffers[3] = {m_dome_vbo, m_dome_ibo, m_sun_vbo};
    glDeleteBuffers(3, sky_buffers);
    for (const SkyProgram& p : m_sky)
        if (p.id) glDeleteProgram(p.id);
    glDeleteVertexArrays(1, &m_overlay_vao);
    glDeleteBuffers(1, &m_overlay_vbo);
    glDeleteBuffers(1, &m_overlay_ibo);
    for (const MeshProgram& p : m_mesh)
        if (p.id) glDeleteProgram(p.id);
    glDeleteProgram(m_shadow_program);
    glDeleteProgram(m_overlay_program);
}

bool GlBackend::init(std::string& error) {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < 33) {
        const GLubyte* version = glGetString(GL_VERSION);
        error = std::string("OpenGL 3.3 core is needed; the context offers ") +
                (version ? reinterpret_cast<const char*>(version) : "no OpenGL at all");
        return false;
    }
    glGetIntegerv(GL_MAX_SAMPLES, &m_max_samples);

    const GLubyte* renderer = glGetString(GL_RENDERER);
    const std::string renderer_name = renderer ? reinterpret_cast<const char*>(renderer) : "";
    for (const char* soft : {"llvmpipe", "softpipe", "SWR", "Software Rasterizer"})
        if (renderer_name.find(soft) != std::string::npos) m_software = true;

    m_shadow_program =
        gl_shaders::link_program(gl_shaders::kShadowVertex, gl_shaders::kShadowFragment, error);
    m_overlay_program =
        gl_shaders::link_program(gl_shaders::kOverlayVertex, gl_shaders::kOverlayFragment, error);
    if (!m_shadow_program || !m_overlay_program || !build_sky(error)) return false;
    // The plain lit variant proves the mesh shaders build; the others follow on first use.
    if (!mesh_program(variant_key(true, 0, false, FogMode::Linear))) {
        error = m_mesh_error;
        return false;
    }

    m_shadow_model = glGetUniformLocation(m_shadow_program, "u_model");
    m_shadow_vp = glGetUniformLocation(m_shadow_program, "u_light_view_projection");

    m_overlay_display = glGetUniformLocation(m_overlay_program, "u_display_size");
    m_overlay_texture = glGetUniformLocation(m_overlay_program, "u_texture");
    glUseProgram(m_overlay_program);
    glUniform1i(m_overlay_texture, 0);
    glUseProgram(0);

    glGenVertexArrays(1, &m_overlay_vao);
    glGenBuffers(1, &m_overlay_vbo);
    glGenBuffers(1, &m_overlay_ibo);
    glBindVertexArray(m_overlay_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_overlay_vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                          gl_offset(offsetof(Vertex2D, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                          gl_offset(offsetof(Vertex2D, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2D),
                          gl_offset(offsetof(Vertex2D, rgba)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_overlay_ibo);
    glBindVertexArray(0);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m_white);
    glBindTexture(GL_TEXTURE_2D, m_white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Samplers of different kinds may not share a unit, so unit 1 always holds a depth texture
    // even when no shadow map is drawn.
    const float far_depth = 1.0f;
    glGenTextures(1, &m_dummy_shadow);
    glBindTexture(GL_TEXTURE_2D, m_dummy_shadow);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 &far_depth);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);

    if (glGetError() != GL_NO_ERROR) {
        error = "OpenGL reported an error while setting up the renderer";
        return false;
    }
    return true;
}

void GlBackend::problem(Problem kind, const std::string& text) {
    if (m_logged & kind) return;
    m_logged |= kind;
    m_log.error("render: " + text);
}

bool GlBackend::ensure_color_target(Target& t, int width, int height, int samples, bool depth) {
    if (t.fbo && t.width == width && t.height == height && t.samples == samples &&
        (t.depth != 0) == depth)
        return true;
    t.release();
    if (t.depth) {
        glDeleteRenderbuffers(1, &t.depth);
        t.depth = 0;
    }
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glGenRenderbuffers(1, &t.color);
    glBindRenderbuffer(GL_RENDERBUFFER, t.color);
    if (samples > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    if (depth) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        if (samples > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width,
                                             height);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    t.width = width;
    t.height = height;
    t.samples = samples;
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete) {
        problem(kProblemFramebuffer, "cannot make a " + std::to_string(width) + "x" +
                                         std::to_string(height) + " framebuffer with " +
                                         std::to_string(samples) + " samples");
        t.release();
    }
    return complete;
}

bool GlBackend::ensure_shadow_map(int resolution) {
    if (m_shadow.fbo && m_shadow.width == resolution) return true;
    if (!m_shadow.fbo) glGenFramebuffers(1, &m_shadow.fbo);
    if (m_shadow.depth) glDeleteTextures(1, &m_shadow.depth);
    glGenTextures(1, &m_shadow.depth);
    glBindTexture(GL_TEXTURE_2D, m_shadow.depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, resolution, resolution, 0,
                 GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadow.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadow.depth, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    m_shadow.width = m_shadow.height = resolution;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        problem(kProblemFramebuffer, "cannot make a shadow map of " + std::to_string(resolution));
        m_shadow.width = m_shadow.height = 0;
        return false;
    }
    return true;
}

const GlBackend::GpuMesh* GlBackend::mesh_for(const Mesh& mesh) {
    GpuMesh& gpu = m_meshes[&mesh];
    gpu.last_used = m_frame;
    if (gpu.vao && gpu.revision == mesh.revision()) return &gpu;
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ibo);
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    } else {
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    }
    const auto& pos = mesh.positions();
    const auto& nor = mesh.normals();
    const auto& uvs = mesh.uvs();
    const auto& col = mesh.colors();
    m_vertex_scratch.resize(pos.size());
    for (std::size_t i = 0; i < pos.size(); ++i) {
        GpuVertex& v = m_vertex_scratch[i];
        std::memcpy(v.position, &pos[i], sizeof v.position);
        const Vec3 n = nor.empty() ? kUp : nor[i];
        std::memcpy(v.normal, &n, sizeof v.normal);
        const Vec2 uv = uvs.empty() ? Vec2(0.0f) : uvs[i];
        std::memcpy(v.uv, &uv, sizeof v.uv);
        const Color c = col.empty() ? Color::white() : col[i];
        v.color[0] = to_byte(c.r);
        v.color[1] = to_byte(c.g);
        v.color[2] = to_byte(c.b);
        v.color[3] = to_byte(c.a);
    }
    const auto vbytes = static_cast<GLsizeiptr>(m_vertex_scratch.size() * sizeof(GpuVertex));
    if (vbytes > gpu.vbo_bytes) {
        glBufferData(GL_ARRAY_BUFFER, vbytes, m_vertex_scratch.data(), GL_DYNAMIC_DRAW);
        gpu.vbo_bytes = vbytes;
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, m_vertex_scratch.data());
    }
    const auto ibytes = static_cast<GLsizeiptr>(mesh.indices().size() * sizeof(std::uint32_t));
    if (ibytes > gpu.ibo_bytes) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, ibytes, mesh.indices().data(), GL_DYNAMIC_DRAW);
        gpu.ibo_bytes = ibytes;
    } else {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, mesh.indices().data());
    }
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                          gl_offset(offsetof(GpuVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                          gl_offset(offsetof(GpuVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                          gl_offset(offsetof(GpuVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex),
                          gl_offset(offsetof(GpuVertex, color)));
    gpu.index_count = static_cast<GLsizei>(mesh.indices().size());
    gpu.revision = mesh.revision();
    return &gpu;
}

GLuint GlBackend::texture_for(const Texture* texture) {
    if (!texture || texture->pixels().empty()) return m_white;
    GpuTexture& gpu = m_textures[texture];
    gpu.last_used = m_frame;
    if (gpu.id && gpu.revision == texture->revision()) return gpu.id;
    if (!gpu.id) glGenTextures(1, &gpu.id);
    glBindTexture(GL_TEXTURE_2D, gpu.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texture->pixels().data());
    GLint min_filter = GL_LINEAR, mag_filter = GL_LINEAR;
    switch (texture->filter()) {
    case TextureFilter::Nearest:
        min_filter = mag_filter = GL_NEAREST;
        break;
    case TextureFilter::Linear:
        break;
    case TextureFilter::Mipmap:
        glGenerateMipmap(GL_TEXTURE_2D);
        min_filter = GL_LINEAR_MIPMAP_LINEAR;
        break;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
    const GLint wrap = texture->wrap() == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    gpu.revision = texture->revision();
    return gpu.id;
}

void GlBackend::evict_unused() {
    // Meshes and textures are plain data that never tell the backend they died; anything not
    // drawn for a while is released and uploaded again if it comes back.
    for (auto it = m_meshes.begin(); it != m_meshes.end();) {
        if (it->second.last_used + kEvictAfterFrames < m_frame) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = m_meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second.last_used + kEvictAfterFrames < m_frame) {
            glDeleteTextures(1, &it->second.id);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

bool GlBackend::build_sky(std::string& error) {
    for (int pass = 0; pass < 2; ++pass) {
        auto with_common = [](const char* source) {
            std::string text = source;
            const std::size_t at = text.find("SKY_COMMON");
            if (at != std::string::npos) text.replace(at, 10, gl_shaders::kSkyCommon);
            return text;
        };
        const std::string vs = with_common(gl_shaders::kSkyVertex);
        const std::string fs = with_common(gl_shaders::kSkyFragment);
        const std::string prefix = std::string("#version 330 core\n#define SUN_PASS ") +
                                   (pass == 1 ? "1" : "0") + "\n";
        SkyProgram& p = m_sky[pass];
        p.id = gl_shaders::link_program(vs.c_str(), fs.c_str(), prefix, error);
        if (!p.id) return false;
        auto loc = [&p](const char* n) { return glGetUniformLocation(p.id, n); };
        p.rotation_projection = loc("u_rotation_projection");
        p.top = loc("u_sky_top");
        p.horizon = loc("u_sky_horizon");
        p.ground = loc("u_sky_ground");
        p.sun_dir = loc("u_sun_direction");
        p.sun_color = loc("u_sun_color");
        p.sun = loc("u_sun");
        p.haze = loc("u_haze");
        p.fog_color = loc("u_fog_color");
    }

    // Elevations in degrees: close together near the horizon, where the gradient's power
    // curve and the haze change fastest.
    static constexpr float kRings[] = {-90, -60, -40, -28, -20, -14, -10, -7, -5, -3.5f, -2, -1,
                                       0,   0.5f, 1,  2,   3,   4.5f, 6,  8,  10, 12.5f, 15, 18,
                                       22,  27,  33,  40,  48,  57,  67,  78,  90};
    constexpr int kSegments = 64;
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    const int rings = static_cast<int>(std::size(kRings));
    for (int r = 0; r < rings; ++r) {
        const float el = kRings[r] * kDegToRad;
        for (int a = 0; a <= kSegments; ++a) {
            const float az = static_cast<float>(a) / kSegments * 2.0f * kPi;
            vertices.insert(vertices.end(), {std::cos(el) * std::cos(az), std::sin(el),
                                             std::cos(el) * std::sin(az)});
        }
    }
    for (int r = 0; r + 1 < rings; ++r)
        for (int a = 0; a < kSegments; ++a) {
            const auto i0 = static_cast<std::uint32_t>(r * (kSegments + 1) + a);
            const auto i1 = i0 + static_cast<std::uint32_t>(kSegments + 1);
            indices.insert(indices.end(), {i0, i1, i0 + 1, i0 + 1, i1, i1 + 1});
        }
    m_dome_index_count = static_cast<GLsizei>(indices.size());
    glGenVertexArrays(1, &m_dome_vao);
    glGenBuffers(1, &m_dome_vbo);
    glGenBuffers(1, &m_dome_ibo);
    glBindVertexArray(m_dome_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_dome_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_dome_ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glGenVertexArrays(1, &m_sun_vao);
    glGenBuffers(1, &m_sun_vbo);
    glBindVertexArray(m_sun_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_sun_vbo);
    glBufferData(GL_ARRAY_BUFFER, 4 * 3 * sizeof(float), nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    glBindVertexArray(0);
    return true;
}

GlBackend::MeshProgram* GlBackend::mesh_program(unsigned key) {
    if (key >= kVariantCount) return nullptr;
    MeshProgram& p = m_mesh[key];
    if (p.id) return &p;
    if (m_mesh_failed[key]) return nullptr;
    const bool lit = key & 1u;
    const unsigned taps = (key >> 1) & 3u;
    const bool textured = (key >> 3) & 1u;
    const unsigned fog = (key >> 4) & 3u;
    const std::string prefix = "#version 330 core\n#define LIT " + std::to_string(lit ? 1 : 0) +
                               "\n#define SHADOW_TAPS " +
                               std::to_string(taps == 2 ? 4 : taps == 1 ? 1 : 0) +
                               "\n#define TEXTURED " + std::to_string(textured ? 1 : 0) +
                               "\n#define FOG " + std::to_string(fog) + "\n";
    std::string error;
    p.id = gl_shaders::link_program(gl_shaders::kMeshVertex, gl_shaders::kMeshFragment, prefix,
                                    error);
    if (!p.id) {
        m_mesh_failed[key] = true;
        m_mesh_error = error;
        m_log.error("render: mesh shader variant " + std::to_string(key) + ": " + error);
        return nullptr;
    }
    auto loc = [&p](const char* n) { return glGetUniformLocation(p.id, n); };
    p.model = loc("u_model");
    p.normal_matrix = loc("u_normal_matrix");
    p.view_projection = loc("u_view_projection");
    p.base_color = loc("u_base_color");
    p.emission = loc("u_emission");
    p.smoothness = loc("u_smoothness");
    p.camera_position = loc("u_camera_position");
    p.light_direction = loc("u_light_direction");
    p.light_color = loc("u_light_color");
    p.ambient_sky = loc("u_ambient_sky");
    p.ambient_ground = loc("u_ambient_ground");
    p.shadow_matrix = loc("u_shadow_matrix");
    p.shadow_params = loc("u_shadow_params");
    p.shadow_center = loc("u_shadow_center");
    p.fog_params = loc("u_fog_params");
    p.fog_color = loc("u_fog_color");
    p.texture = loc("u_texture");
    p.shadow_map = loc("u_shadow_map");
    glUseProgram(p.id);
    glUniform1i(p.texture, 0);
    glUniform1i(p.shadow_map, 1);
    p.view_stamp = 0;
    return &p;
}

void GlBackend::set_view_uniforms(MeshProgram& p) {
    if (p.view_stamp == m_view_stamp) return;
    p.view_stamp = m_view_stamp;
    const ViewData& view = *m_view;
    const RenderSettings& rs = *view.settings;
    glUniformMatrix4fv(p.view_projection, 1, GL_FALSE, glm::value_ptr(view.view_projection));
    glUniform3fv(p.camera_position, 1, glm::value_ptr(view.camera_position));
    const Vec3 light_color =
        view.light.enabled ? to_linear(view.light.color) * view.light.intensity : Vec3(0.0f);
    glUniform3fv(p.light_direction, 1, glm::value_ptr(view.light.direction));
    glUniform3fv(p.light_color, 1, glm::value_ptr(light_color));
    const Vec3 sky = to_linear(rs.ambient_sky) * rs.ambient_intensity;
    const Vec3 ground = to_linear(rs.ambient_ground) * rs.ambient_intensity;
    glUniform3fv(p.ambient_sky, 1, glm::value_ptr(sky));
    glUniform3fv(p.ambient_ground, 1, glm::value_ptr(ground));
    // Shadow clip space to texture space: scale and shift -1..1 into 0..1.
    const Mat4 bias{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f};
    const Mat4 shadow_matrix = bias * view.light.shadow_view_projection;
    glUniformMatrix4fv(p.shadow_matrix, 1, GL_FALSE, glm::value_ptr(shadow_matrix));
    const float res = static_cast<float>(std::max(view.light.shadow_resolution, 1));
    glUniform4f(p.shadow_params, view.light.shadow_strength,
                2.0f * view.light.shadow_radius / res, std::max(view.light.shadow_radius, 1e-3f),
                1.0f / res);
    glUniform3fv(p.shadow_center, 1, glm::value_ptr(view.light.shadow_center));
    glUniform3f(p.fog_params, rs.fog_start, 1.0f / std::max(rs.fog_end - rs.fog_start, 0.0001f),
                rs.fog_density);
    glUniform3fv(p.fog_color, 1, glm::value_ptr(to_linear(rs.fog_color)));
}

void GlBackend::render_frame(const FrameData& frame) {
    ++m_frame;
    const std::uint64_t frames = m_stats.frames + 1;
    m_stats = BackendStats{};
    m_stats.frames = frames;
    // Errors left by someone else are not ours to count. (Bounded: a lost context may keep
    // reporting.)
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }

    const int width = std::max(frame.width, 1), height = std::max(frame.height, 1);
    const float scale = frame.quality.render_scale;
    const int scene_w =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
    const int scene_h =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
    int samples = m_software ? 0 : std::min(frame.quality.msaa_samples, m_max_samples);
    if (samples < 2) samples = 0;
    const bool scaled = scene_w != width || scene_h != height;
    const bool direct = samples == 0 && !scaled;
    if (m_settings.present_to_default_framebuffer) {
        m_output.release();
        m_output.width = width;
        m_output.height = height;
        m_output_fbo = 0;
    } else {
        if (!ensure_color_target(m_output, width, height, 0, direct)) {
            m_has_frame = false;
            return;
        }
        m_output_fbo = m_output.fbo;
    }
    if (direct) {
        m_scene.release();
        m_resolve.release();
    } else if (!ensure_color_target(m_scene, scene_w, scene_h, samples, true) ||
               (samples > 0 && scaled &&
                !ensure_color_target(m_resolve, scene_w, scene_h, 0, false))) {
        m_has_frame = false;
        return;
    }
    const GLuint scene_fbo = direct ? m_output_fbo : m_scene.fbo;

    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
    if (scene_fbo == 0) glDrawBuffer(GL_BACK);
    glViewport(0, 0, scene_w, scene_h);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    for (const ViewData& view : frame.views)
        draw_view(view, scene_fbo, scene_w, scene_h);
    if (!direct) resolve_scene();

    glBindFramebuffer(GL_FRAMEBUFFER, m_output_fbo);
    glViewport(0, 0, width, height);
    for (const DrawList2D& list : frame.overlays)
        draw_overlay(list);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    glUseProgram(0);

    for (GLenum e = glGetError(); e != GL_NO_ERROR && m_stats.errors < 32; e = glGetError()) {
        ++m_stats.errors;
        problem(kProblemGlError, "OpenGL error " + std::to_string(e) + " while drawing a frame");
    }
    m_has_frame = true;
    if (m_frame % 120 == 0) evict_unused();
}

void GlBackend::draw_view(const ViewData& view, GLuint target, int scene_w, int scene_h) {
    const bool shadows =
        view.light.enabled && view.light.shadows && ensure_shadow_map(view.light.shadow_resolution);
    if (shadows && !view.light.reuse_shadow_map) draw_shadow_map(view);

    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, scene_w, scene_h);
    glDepthMask(GL_TRUE);
    switch (view.clear) {
    case CameraClear::Sky:
    case CameraClear::DepthOnly:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::SolidColor:
        glClearColor(view.background.r, view.background.g, view.background.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::Nothing:
        break;
    }

    m_view = &view;
    ++m_view_stamp;
    m_current_mesh_program = nullptr;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? m_shadow.depth : m_dummy_shadow);
    glActiveTexture(GL_TEXTURE0);
    m_shadows_this_view = shadows;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    draw_items(view.opaque, false);

    // The sky goes behind what is drawn: only the pixels still at the far plane are shaded.
    if (view.clear == CameraClear::Sky) draw_sky(view);

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    draw_items(view.transparent, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CCW);
    m_view = nullptr;
}

void GlBackend::draw_shadow_map(const ViewData& view) {
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadow.fbo);
    glViewport(0, 0, m_shadow.width, m_shadow.height);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // Both sides cast: open meshes (planes, sprites made solid) shadow from either side.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(m_shadow_program);
    glUniformMatrix4fv(m_shadow_vp, 1, GL_FALSE, glm::value_ptr(view.light.shadow_view_projection));
    for (const DrawItem& item : view.shadow_casters) {
        const GpuMesh* gpu = mesh_for(*item.mesh);
        glUniformMatrix4fv(m_shadow_model, 1, GL_FALSE, glm::value_ptr(item.model));
        glBindVertexArray(gpu->vao);
        glDrawElements(GL_TRIANGLES, gpu->index_count, GL_UNSIGNED_INT, nullptr);
        ++m_stats.shadow_draw_calls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlBackend::draw_sky(const ViewData& view) {
    const RenderSettings& rs = *view.settings;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    m_current_mesh_program = nullptr;
    // Directions only: the view without its translation.
    const Mat4 rotation_projection = view.projection * Mat4(glm::mat3(view.view));
    const Vec3 to_sun = -view.light.direction;
    const Vec3 sun = to_linear(view.light.color) * std::min(view.light.intensity, 2.0f);
    const bool sun_on = rs.sun_disc && view.light.enabled;
    for (const SkyProgram& p : m_sky) {
        glUseProgram(p.id);
        glUniformMatrix4fv(p.rotation_projection, 1, GL_FALSE, glm::value_ptr(rotation_projection));
        glUniform3fv(p.top, 1, glm::value_ptr(to_linear(rs.sky_top)));
        glUniform3fv(p.horizon, 1, glm::value_ptr(to_linear(rs.sky_horizon)));
        glUniform3fv(p.ground, 1, glm::value_ptr(to_linear(rs.sky_ground)));
        glUniform3fv(p.sun_dir, 1, glm::value_ptr(to_sun));
        glUniform3fv(p.sun_color, 1, glm::value_ptr(sun));
        glUniform1i(p.sun, sun_on ? 1 : 0);
        glUniform1f(p.haze, rs.fog_mode == FogMode::Off ? 0.0f : 1.0f);
        glUniform3fv(p.fog_color, 1, glm::value_ptr(to_linear(rs.fog_color)));
    }
    glUseProgram(m_sky[0].id);
    glBindVertexArray(m_dome_vao);
    glDrawElements(GL_TRIANGLES, m_dome_index_count, GL_UNSIGNED_INT, nullptr);
    if (sun_on) {
        // Out to 25 degrees from the sun the disc and the narrow glow add more than a step of
        // the 8-bit picture; beyond that the dome's colours are right.
        const Vec3 axis = glm::length(to_sun) > 1e-6f ? glm::normalize(to_sun) : kUp;
        const Vec3 t1 = glm::normalize(glm::cross(axis, std::fabs(axis.y) > 0.9f ? kForward : kUp));
        const Vec3 t2 = glm::cross(axis, t1);
        const float k = std::tan(25.0f * kDegToRad);
        const Vec3 corners[4] = {axis + (-t1 - t2) * k, axis + (t1 - t2) * k, axis + (-t1 + t2) * k,
                                 axis + (t1 + t2) * k};
        glUseProgram(m_sky[1].id);
        glBindVertexArray(m_sun_vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_sun_vbo);
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof corners, corners);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glDepthMask(GL_TRUE);
}

void GlBackend::draw_items(std::span<const DrawItem> items, bool transparent) {
    BlendMode blend = BlendMode::Opaque;
    if (transparent)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const DrawItem& item : items) {
        const Material& m = *item.material;
        const GpuMesh* gpu = mesh_for(*item.mesh);
        if (transparent && m.blend_mode() != blend) {
            blend = m.blend_mode();
            if (blend == BlendMode::Additive)
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            else
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                    GL_ONE_MINUS_SRC_ALPHA);
        }
        if (item.double_sided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        // Our meshes are clockwise from the front; the mirror into OpenGL's eye space keeps the
        // on-screen winding, so front faces stay clockwise unless the model mirrors them.
        glFrontFace(item.mirrored ? GL_CCW : GL_CW);

        const GLuint texture = texture_for(item.texture);
        const bool lit = m.shader() == ShaderKind::Lit;
        const int taps = lit && m_shadows_this_view && item.receive_shadows
                             ? std::max(m_view->light.shadow_taps, 1)
                             : 0;
        MeshProgram* p =
            mesh_program(variant_key(lit, taps, texture != m_white, m_view->settings->fog_mode));
        if (!p) {
            ++m_stats.skipped;
            continue;
        }
        if (p != m_current_mesh_program) {
            glUseProgram(p->id);
            m_current_mesh_program = p;
        }
        set_view_uniforms(*p);
        glUniformMatrix4fv(p->model, 1, GL_FALSE, glm::value_ptr(item.model));
        const glm::mat3 normal_matrix = glm::inverseTranspose(glm::mat3(item.model));
        glUniformMatrix3fv(p->normal_matrix, 1, GL_FALSE, glm::value_ptr(normal_matrix));
        const Color c = m.color();
        glUniform4f(p->base_color, c.r * item.tint.r, c.g * item.tint.g, c.b * item.tint.b,
                    c.a * item.tint.a);
        const Vec3 e = to_linear(m.emission_color());
        glUniform3f(p->emission, e.x, e.y, e.z);
        glUniform1f(p->smoothness, m.smoothness());
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindVertexArray(gpu->vao);
        glDrawElements(GL_TRIANGLES, gpu->index_count, GL_UNSIGNED_INT, nullptr);
        ++m_stats.draw_calls;
    }
}

void GlBackend::resolve_scene() {
    const int w = m_output.width, h = m_output.height;
    const bool scaled = m_scene.width != w || m_scene.height != h;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_scene.fbo);
    if (m_scene.samples > 0 && scaled) {
        // Multisampled pictures resolve only at their own size: resolve, then stretch.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolve.fbo);
        glBlitFramebuffer(0, 0, m_scene.width, m_scene.height, 0, 0, m_scene.width, m_scene.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_resolve.fbo);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_output_fbo);
    if (m_output_fbo == 0) glDrawBuffer(GL_BACK);
    glBlitFramebuffer(0, 0, m_scene.width, m_scene.height, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                      scaled ? GL_LINEAR : GL_NEAREST);
}

void GlBackend::draw_overlay(const DrawList2D& list) {
    const std::size_t index_total = list.index_count();
    if (list.vertices.empty() || index_total == 0 || list.commands.empty()) return;
    const float out_w = static_cast<float>(m_output.width),
                out_h = static_cast<float>(m_output.height);
    const Vec2 display = (list.display_size.x > 0.0f && list.display_size.y > 0.0f)
                             ? list.display_size
                             : Vec2(out_w, out_h);
    const float sx = out_w / display.x, sy = out_h / display.y;

    glUseProgram(m_overlay_program);
    glUniform2f(m_overlay_display, display.x, display.y);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(m_overlay_vao);

    const auto vbytes = static_cast<GLsizeiptr>(list.vertices.size() * sizeof(Vertex2D));
    glBindBuffer(GL_ARRAY_BUFFER, m_overlay_vbo);
    if (vbytes > m_overlay_vbo_bytes) {
        glBufferData(GL_ARRAY_BUFFER, vbytes, list.vertices.data(), GL_STREAM_DRAW);
        m_overlay_vbo_bytes = vbytes;
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, list.vertices.data());
    }
    const std::size_t index_size = list.wide_indices ? 4 : 2;
    const void* index_data = list.wide_indices ? static_cast<const void*>(list.indices32.data())
                                               : static_cast<const void*>(list.indices16.data());
    const auto ibytes = static_cast<GLsizeiptr>(index_total * index_size);
    if (ibytes > m_overlay_ibo_bytes) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, ibytes, index_data, GL_STREAM_DRAW);
        m_overlay_ibo_bytes = ibytes;
    } else {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, index_data);
    }
    const GLenum index_type = list.wide_indices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const std::size_t vertex_total = list.vertices.size();

    for (const DrawCommand2D& cmd : list.commands) {
        if (cmd.index_count == 0) continue;
        // The UI's lists are ours, but a bad range would make the GPU read outside the buffers.
        if (static_cast<std::size_t>(cmd.index_offset) + cmd.index_count > index_total ||
            cmd.vertex_offset >= vertex_total) {
            ++m_stats.skipped;
            problem(kProblemBadOverlay, "an overlay command reaches outside its lists; skipped");
            continue;
        }
        const float x0 = std::max(cmd.clip_rect.x * sx, 0.0f);
        const float y0 = std::max(cmd.clip_rect.y * sy, 0.0f);
        const float x1 = std::min(cmd.clip_rect.z * sx, out_w);
        const float y1 = std::min(cmd.clip_rect.w * sy, out_h);
        if (!(x1 > x0) || !(y1 > y0)) continue;
        // Scissor boxes count from the bottom-left corner.
        glScissor(static_cast<GLint>(x0), static_cast<GLint>(out_h - y1),
                  static_cast<GLsizei>(x1 - x0 + 0.5f), static_cast<GLsizei>(y1 - y0 + 0.5f));
        glBindTexture(GL_TEXTURE_2D, texture_for(cmd.texture));
        glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(cmd.index_count), index_type,
                                 gl_offset(static_cast<std::size_t>(cmd.index_offset) * index_size),
                                 static_cast<GLint>(cmd.vertex_offset));
        ++m_stats.overlay_draw_calls;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

bool GlBackend::read_pixels(PixelImage& out) {
    out = PixelImage{};
    if (!m_has_frame || m_output.width <= 0) return false;
    const int w = m_output.width, h = m_output.height;
    out.width = w;
    out.height = h;
    out.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u);
    // In a window the frame is in the back buffer until the swap.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_output_fbo);
    glReadBuffer(m_output_fbo == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // OpenGL's rows start at the bottom; pictures start at the top.
    const std::size_t row = static_cast<std::size_t>(w) * 4u;
    std::vector<std::uint8_t> tmp(row);
    for (int y = 0; y < h / 2; ++y) {
        std::uint8_t* a = out.rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = out.rgba.data() + static_cast<std::size_t>(h - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return glGetError() == GL_NO_ERROR;
}

} // namespace

GlBackendResult create_gl_backend(Log& log, GlBackendSettings settings) {
    GlBackendResult result;
    auto backend = std::make_unique<GlBackend>(log, settings);
    if (!backend->init(result.error)) return result;
    result.backend = std::move(backend);
    return result;
}

} // namespace siren

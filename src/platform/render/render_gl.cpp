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
// on them multisampling is off whatever the quality level asks, still shadow casters are kept
// in a layer of their own, the sky is drawn after the opaque scene behind it with the depth
// test (so covered pixels are never shaded), flat faces are lit at their vertices, and each
// mesh draw uses a program built for exactly what it needs (see gl_shaders.cpp). A depth pass
// before shading does not pay: with lighting at the vertices a pixel costs little more to
// shade than to test (quality 2's four lookups included: 44.7 FPS with it, 48.8 without).

#include "platform/render/gl_api.h"
#include "platform/render/gl_backend.h"
#include "platform/render/gl_shaders.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace siren {

namespace gl_backend {

namespace {

/// The most the model stretches a length (the longest of its axes).
float largest_scale(const Mat4& model) {
    return std::max(
        {glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
}

/// The longest triangle edge (metres) whose fog, worked out at its corners and interpolated,
/// stays within about 1/100 of what a pixel would work out. Interpolated, the distance to the
/// camera comes out long: by up to half the edge next to the camera (where linear fog has not
/// begun if the edge is shorter than the fog's start), by about edge^2 / (8 distance) further
/// out (where the fog begins, linear fog must not gain a hundredth of its range).
float vertex_fog_edge(const RenderSettings& settings, FogMode fog) {
    switch (fog) {
    case FogMode::Off:
        return std::numeric_limits<float>::infinity();
    case FogMode::Linear: {
        const float start = std::max(settings.fog_start, 0.0f);
        const float range = std::max(settings.fog_end - settings.fog_start, 0.0f);
        return std::min(std::sqrt(0.08f * start * range), start);
    }
    case FogMode::Exponential:
    case FogMode::ExponentialSquared:
        break;
    }
    return settings.fog_density > 0.0f ? 0.02f / settings.fog_density
                                       : std::numeric_limits<float>::infinity();
}

} // namespace

GLuint make_shadow_depth_texture(int side) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // 16 bits of depth: a step is a few millimetres of the light's range, far below the
    // lookup's bias, at half the memory of a 32-bit texel (12.8 MB at 1792 pixels a side).
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, side, side, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    return id;
}

void Target::release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteRenderbuffers(1, &color);
    fbo = color = 0;
    width = height = samples = 0;
}

void GlBackend::finish() {
    glFinish();
}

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
    if (m_still_shadow.fbo) glDeleteFramebuffers(1, &m_still_shadow.fbo);
    if (m_still_shadow.depth) glDeleteRenderbuffers(1, &m_still_shadow.depth);
    if (m_shadow.depth) glDeleteTextures(1, &m_shadow.depth);
    const GLuint textures[4] = {m_white, m_dummy_shadow, m_warm_shadow[0], m_warm_shadow[1]};
    glDeleteTextures(4, textures);
    if (m_warm_caster_fbo) glDeleteFramebuffers(1, &m_warm_caster_fbo);
    if (m_state_log) std::fclose(m_state_log);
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
    glDeleteProgram(m_shadow_instanced_program);
    if (m_instance_vbo) glDeleteBuffers(1, &m_instance_vbo);
    glDeleteProgram(m_overlay_program);
}

bool GlBackend::init(std::string& error) {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < (gl_api::kEs ? 30 : 33)) {
        const GLubyte* version = glGetString(GL_VERSION);
        error = std::string(gl_api::kEs ? "OpenGL ES 3.0 (WebGL2)" : "OpenGL 3.3 core") +
                " is needed; the context offers " +
                (version ? reinterpret_cast<const char*>(version) : "no OpenGL at all");
        return false;
    }
    glGetIntegerv(GL_MAX_SAMPLES, &m_max_samples);

    const GLubyte* renderer = glGetString(GL_RENDERER);
    const std::string renderer_name = renderer ? reinterpret_cast<const char*>(renderer) : "";
    for (const char* soft : {"llvmpipe", "softpipe", "SWR", "Software Rasterizer"})
        if (renderer_name.find(soft) != std::string::npos) m_software = true;

    const std::string header = gl_api::kGlslHeader;
    m_shadow_program =
        gl_shaders::link_program(gl_shaders::kShadowVertex, gl_shaders::kShadowFragment,
                                 header + "#define INSTANCED 0\n", error);
    m_shadow_instanced_program =
        m_shadow_program
            ? gl_shaders::link_program(gl_shaders::kShadowVertex, gl_shaders::kShadowFragment,
                                       header + "#define INSTANCED 1\n", error)
            : 0;
    m_overlay_program =
        gl_shaders::link_program(gl_shaders::kOverlayVertex, gl_shaders::kOverlayFragment, error);
    if (!m_shadow_program || !m_shadow_instanced_program || !m_overlay_program || !build_sky(error))
        return false;
    // The plain lit variant proves the mesh shaders build; the others follow on first use.
    if (!mesh_program(variant_key(true, 0, false, FogMode::Linear, false)) ||
        !mesh_program(variant_key(true, 0, false, FogMode::Linear, true))) {
        error = m_mesh_error;
        return false;
    }

    m_shadow_model = glGetUniformLocation(m_shadow_program, "u_model");
    m_shadow_vp = glGetUniformLocation(m_shadow_program, "u_light_view_projection");
    m_shadow_instanced_vp =
        glGetUniformLocation(m_shadow_instanced_program, "u_light_view_projection");
    glGenBuffers(1, &m_instance_vbo);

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
    // (16-bit unsigned depth: a format and type OpenGL ES accepts as well.)
    const std::uint16_t far_depth = 0xffff;
    glGenTextures(1, &m_dummy_shadow);
    glBindTexture(GL_TEXTURE_2D, m_dummy_shadow);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, 1, 1, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, &far_depth);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);

    if constexpr (!gl_api::kEs)
        if (const char* path = std::getenv("SIREN_DRAW_STATES"); path && *path)
            m_state_log = std::fopen(path, "a");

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
    m_shadow.depth = make_shadow_depth_texture(resolution);
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadow.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadow.depth, 0);
    gl_api::draw_buffer(GL_NONE);
    glReadBuffer(GL_NONE);
    m_shadow.width = m_shadow.height = resolution;
    m_map_is_layered = false; // a new map holds nothing yet
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        problem(kProblemFramebuffer, "cannot make a shadow map of " + std::to_string(resolution));
        m_shadow.width = m_shadow.height = 0;
        return false;
    }
    return true;
}

const GlBackend::GpuMesh* GlBackend::mesh_for(const Mesh& mesh) {
    GpuMesh& gpu = m_meshes[&mesh];
    if (gpu.vao && gpu.revision == mesh.revision()) return &gpu;
    gpu.life = mesh.life();
    ++m_stats.uploads;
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
    m_index_scratch.assign(mesh.indices().begin(), mesh.indices().end());
    // Triangles lit at their vertices must be short for the fog to interpolate as it would per
    // pixel (a level's ground is one face a kilometre long): long ones are split for drawing.
    MeshShape shape = measure_shape(m_vertex_scratch, m_index_scratch);
    if (shape.longest_edge > kSplitEdge &&
        split_long_edges(m_vertex_scratch, m_index_scratch, kSplitEdge,
                         2 * m_vertex_scratch.size() + kSplitExtraVertices, m_split_scratch))
        shape = measure_shape(m_vertex_scratch, m_index_scratch);
    gpu.longest_edge = shape.longest_edge;
    gpu.curved = shape.curved;
    const auto vbytes = static_cast<GLsizeiptr>(m_vertex_scratch.size() * sizeof(GpuVertex));
    if (vbytes > gpu.vbo_bytes) {
        glBufferData(GL_ARRAY_BUFFER, vbytes, m_vertex_scratch.data(), GL_DYNAMIC_DRAW);
        gpu.vbo_bytes = vbytes;
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, m_vertex_scratch.data());
    }
    const auto ibytes = static_cast<GLsizeiptr>(m_index_scratch.size() * sizeof(std::uint32_t));
    if (ibytes > gpu.ibo_bytes) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, ibytes, m_index_scratch.data(), GL_DYNAMIC_DRAW);
        gpu.ibo_bytes = ibytes;
    } else {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, m_index_scratch.data());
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
    gpu.index_count = static_cast<GLsizei>(m_index_scratch.size());
    gpu.revision = mesh.revision();
    return &gpu;
}

GLuint GlBackend::texture_for(const Texture* texture) {
    if (!texture || texture->pixels().empty()) return m_white;
    GpuTexture& gpu = m_textures[texture];
    if (gpu.id && gpu.revision == texture->revision()) return gpu.id;
    gpu.life = texture->life();
    ++m_stats.uploads;
    if (!gpu.id) glGenTextures(1, &gpu.id);
    glBindTexture(GL_TEXTURE_2D, gpu.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool alpha = texture->format() == TextureFormat::Alpha8;
    if constexpr (gl_api::kEs) {
        // WebGL2 has no texture swizzle: a coverage mask goes up as white of that alpha (on
        // upload only, never in a steady frame).
        if (alpha) {
            const auto& mask = texture->pixels();
            std::vector<std::uint8_t> rgba(mask.size() * 4, 255);
            for (std::size_t i = 0; i < mask.size(); ++i)
                rgba[i * 4 + 3] = mask[i];
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, texture->pixels().data());
        }
    } else {
        // A coverage mask keeps one byte a texel in GL too; the swizzle makes it white of that
        // alpha.
        glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_R8 : GL_RGBA8, texture->width(),
                     texture->height(), 0, alpha ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE,
                     texture->pixels().data());
#ifndef __EMSCRIPTEN__
        const GLint swizzle_alpha[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        const GLint swizzle_rgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA,
                         alpha ? swizzle_alpha : swizzle_rgba);
#endif
    }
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
    // What is released is what died: a mesh or texture that lives on keeps its upload however
    // long it goes undrawn (a car out of sight, a highway's scenery further on), so nothing
    // still in a scene is uploaded twice. Dead ones go within kSweepFrames frames (a
    // scene change frees the old scene's all at once).
    for (auto it = m_meshes.begin(); it != m_meshes.end();) {
        if (it->second.life.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = m_meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second.life.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

void GlBackend::render_frame(const FrameData& frame) {
    ++m_frame;
    const std::uint64_t frames = m_stats.frames + 1;
    m_stats = BackendStats{};
    m_stats.frames = frames;
    // Errors left by someone else are not ours to count. (Bounded: a lost context may keep
    // reporting.) In the browser every glGet* waits for the GPU process: no error checks in a
    // frame there.
    if constexpr (!gl_api::kEs)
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
    // A scene left alone draws at a lower scale where its quality level draws straight into
    // the window: then it goes on drawing into the window's own buffers, in a corner, and is
    // stretched from there (through m_resolve). A target of our own has other colour and depth
    // formats than the window's, and a software rasteriser compiles every shader again for
    // each new set of formats: a frame of 150-190 ms when the garage lowered its scale. (The
    // copy out of the corner costs a fifth of a core at 60 FPS in llvmpipe: a level whose
    // quality is scaled itself keeps its target.)
    const bool corner_possible = samples == 0 && m_settings.present_to_default_framebuffer &&
                                 frame.level_render_scale >= 1.0f;
    const bool corner = corner_possible && scaled;
    const bool direct = samples == 0 && (!scaled || corner);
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
    if (corner_possible && !m_corner_ready) {
        // The two copies of a corner (see stretch_corner) build shaders of their own in a
        // software rasteriser at their first use: that happens in the first frame that may
        // need them (the start-up scene's, at once), not in the frame where the scale drops.
        // (An odd size, like a scaled picture's: the rasteriser also keys its shaders on
        // whether a picture's sides are powers of two.) The frame clears the window after.
        m_corner_ready = true;
        glDisable(GL_SCISSOR_TEST);
        if (ensure_color_target(m_resolve, 3, 3, 0, false)) stretch_corner(3, 3, 6, 6);
    }
    if (direct) {
        m_scene.release();
        if (m_scene.depth) { // the scaled views' depth buffer goes with them
            glDeleteRenderbuffers(1, &m_scene.depth);
            m_scene.depth = 0;
        }
        if (!corner) {
            m_resolve.release();
        } else if (!ensure_color_target(m_resolve, scene_w, scene_h, 0, false)) {
            m_has_frame = false;
            return;
        }
    } else if (!ensure_color_target(m_scene, scene_w, scene_h, samples, true) ||
               (samples > 0 && scaled &&
                !ensure_color_target(m_resolve, scene_w, scene_h, 0, false))) {
        m_has_frame = false;
        return;
    }
    const GLuint scene_fbo = direct ? m_output_fbo : m_scene.fbo;

    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
    if (scene_fbo == 0) gl_api::draw_buffer(GL_BACK);
    glViewport(0, 0, scene_w, scene_h);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl_api::clear_depth(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    m_state_level = frame.quality_level;
    for (const ViewData& view : frame.views)
        draw_view(view, scene_fbo, scene_w, scene_h);
    if (!frame.warm_up.empty() && frame.warm_up_microseconds >= 0)
        warm_up(frame, scene_fbo, scene_w, scene_h);
    if (corner) {
        stretch_corner(scene_w, scene_h, width, height);
    } else if (!direct) {
        resolve_scene();
    }

    glBindFramebuffer(GL_FRAMEBUFFER, m_output_fbo);
    glViewport(0, 0, width, height);
    for (const DrawList2D& list : frame.overlays)
        draw_overlay(list);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    glUseProgram(0);

    // (In the browser only the first frame is checked: see above.)
    const bool check_errors = !gl_api::kEs || m_frame == 1;
    for (GLenum e = check_errors ? glGetError() : GL_NO_ERROR;
         e != GL_NO_ERROR && m_stats.errors < 32; e = glGetError()) {
        ++m_stats.errors;
        problem(kProblemGlError, "OpenGL error " + std::to_string(e) + " while drawing a frame");
    }
    m_has_frame = true;
    // Meshes out of sight that were never uploaded go up now, a few a frame, so that turning
    // toward them later draws them without an upload (and its allocations) in that frame.
    const auto ahead_until = std::chrono::steady_clock::now() + kUploadsAheadTime;
    for (std::size_t i = 0; i < frame.prefetch.size(); ++i) {
        const Mesh* mesh = frame.prefetch[i];
        const Texture* texture =
            i < frame.prefetch_textures.size() ? frame.prefetch_textures[i] : nullptr;
        const bool mesh_up = !mesh || m_meshes.find(mesh) != m_meshes.end();
        const bool texture_up = !texture || m_textures.find(texture) != m_textures.end();
        if (mesh_up && texture_up) continue;
        if (!mesh_up) mesh_for(*mesh);
        if (!texture_up) texture_for(texture);
        if (std::chrono::steady_clock::now() >= ahead_until) break;
    }
    glBindVertexArray(0);
    if (m_frame % kSweepFrames == 0) evict_unused();
    m_stats.resident_meshes = static_cast<int>(m_meshes.size());
}

void GlBackend::draw_view(const ViewData& view, GLuint target, int scene_w, int scene_h) {
    const bool shadows =
        view.light.enabled && view.light.shadows && ensure_shadow_map(view.light.shadow_resolution);
    // The opaque items' programs depend on the view (its light, fog and camera).
    m_view = &view;
    m_shadows_this_view = shadows;
    prepare_instances(view, shadows && !view.light.reuse_shadow_map);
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

    ++m_view_stamp;
    m_current_mesh_program = nullptr;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? m_shadow.depth : m_dummy_shadow);
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    draw_items(view.opaque, false);
    m_planned = false; // the plan is the opaque list's
    glDepthMask(GL_TRUE);

    // The sky goes behind what is drawn: only the pixels still at the far plane are shaded.
    if (view.clear == CameraClear::Sky) draw_sky(view);

    glEnable(GL_DEPTH_TEST);
    // Translucent objects shown as one surface (Material::depth_first) lay down their depth
    // first: only their nearest faces are then shaded, not their insides seen through them.
    m_depth_first.clear();
    for (const DrawItem& item : view.transparent)
        if (item.material->depth_first()) m_depth_first.push_back(item);
    if (!m_depth_first.empty()) {
        // Depth alone, through the shadow pass's program (no shading at all): its position is
        // invariant like the mesh programs', so the colour pass meets the same depths.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_TRUE);
        glUseProgram(m_shadow_program);
        m_current_mesh_program = nullptr;
        glUniformMatrix4fv(m_shadow_vp, 1, GL_FALSE, glm::value_ptr(view.view_projection));
        for (const DrawItem& item : m_depth_first) {
            note_state(
                draw_state_key(DrawStateKind::DepthFirst, item.double_sided ? kStateTwoSided : 0u));
            if (item.double_sided)
                glDisable(GL_CULL_FACE);
            else
                glEnable(GL_CULL_FACE);
            glFrontFace(item.mirrored ? GL_CCW : GL_CW);
            const GpuMesh* gpu = mesh_for(*item.mesh);
            glUniformMatrix4fv(m_shadow_model, 1, GL_FALSE, glm::value_ptr(item.model));
            glBindVertexArray(gpu->vao);
            glDrawElements(GL_TRIANGLES, gpu->index_count, GL_UNSIGNED_INT, nullptr);
            ++m_stats.draw_calls;
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    draw_items(view.transparent, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CCW);
    m_view = nullptr;
}

bool GlBackend::ensure_still_shadow(int resolution) {
    if (m_still_shadow.fbo && m_still_shadow.width == resolution) return true;
    m_still_valid = false;
    if (!m_still_shadow.fbo) glGenFramebuffers(1, &m_still_shadow.fbo);
    if (m_still_shadow.depth) glDeleteRenderbuffers(1, &m_still_shadow.depth);
    glGenRenderbuffers(1, &m_still_shadow.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_still_shadow.depth);
    // The shadow map's format: the copy between them is a plain copy.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, resolution, resolution);
    glBindFramebuffer(GL_FRAMEBUFFER, m_still_shadow.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              m_still_shadow.depth);
    gl_api::draw_buffer(GL_NONE);
    glReadBuffer(GL_NONE);
    m_still_shadow.width = m_still_shadow.height = resolution;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        m_still_shadow.width = m_still_shadow.height = 0;
        return false;
    }
    return true;
}

void GlBackend::draw_shadow_map(const ViewData& view) {
    // Most casters of a level stand still (the track, the scenery) while the car moves, so the
    // map is drawn again every frame: the still ones go into a layer of their own, drawn only
    // when they or the light's frame change (a step of the map across it scrolls the layer),
    // and each frame starts as a copy of it with the moving casters drawn on top. A depth test
    // keeps the nearest surface whatever the order, so the map is the same as drawing them all at
    // once.
    bool any_still = false, any_moving = false;
    for (const DrawItem& item : view.shadow_casters)
        (item.still ? any_still : any_moving) = true;
    const bool layered = any_still && any_moving && ensure_still_shadow(m_shadow.width);
    bool layer_drawn = false, scrolled = false;
    const bool layer_holds = m_still_valid && m_still_hash == view.light.still_casters_hash;
    if (layered && layer_holds && m_still_view_projection != view.light.shadow_view_projection)
        scrolled = scroll_still_layer(view);
    if (layered && (!layer_holds ||
                    (!scrolled && m_still_view_projection != view.light.shadow_view_projection))) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_still_shadow.fbo);
        glViewport(0, 0, m_still_shadow.width, m_still_shadow.height);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        draw_casters(view, true);
        m_still_hash = view.light.still_casters_hash;
        m_still_view_projection = view.light.shadow_view_projection;
        m_still_valid = true;
        layer_drawn = true;
        m_stats.shadow_layer_texels +=
            static_cast<long long>(m_still_shadow.width) * m_still_shadow.height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadow.fbo);
    glViewport(0, 0, m_shadow.width, m_shadow.height);
    glDepthMask(GL_TRUE);
    if (layered) {
        // Only where the moving casters were drawn last frame, or are drawn now, does the map
        // differ from the layer: the rest of the copy is already there (a whole copy of a
        // 2048-texel map is four million pixels of work for a software rasteriser).
        const TexelRect now = moving_casters_rect(view);
        const TexelRect full{0, 0, m_shadow.width, m_shadow.height};
        // After a scroll the map is the layer already.
        const TexelRect copy = layer_drawn || !m_map_is_layered ? full
                               : scrolled                       ? TexelRect{}
                                                                : m_moving_rect.united(now);
        if (!copy.empty()) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m_still_shadow.fbo);
            glBlitFramebuffer(copy.x0, copy.y0, copy.x1, copy.y1, copy.x0, copy.y0, copy.x1,
                              copy.y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m_shadow.fbo);
        }
        draw_casters(view, false);
        m_moving_rect = now;
        m_map_is_layered = true;
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
        for (const bool still : {false, true})
            draw_casters(view, still);
        m_map_is_layered = false;
    }
}

bool GlBackend::scroll_still_layer(const ViewData& view) {
    const Mat4& was = m_still_view_projection;
    const Mat4& now = view.light.shadow_view_projection;
    const int res = m_shadow.width;
    if (m_still_shadow.width != res) return false;
    // The same axes and scale: only the translation across the map may differ, and by whole
    // texels. Depth must not move at all (its plane stays; float noise well under a 16-bit
    // step).
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            if (std::fabs(was[c][r] - now[c][r]) > 1e-6f * std::max(1.0f, std::fabs(was[c][r])))
                return false;
    if (std::fabs(was[3][2] - now[3][2]) > 1e-5f || was[3][3] != now[3][3]) return false;
    const float half = static_cast<float>(res) * 0.5f;
    const float fx = (now[3][0] - was[3][0]) * half, fy = (now[3][1] - was[3][1]) * half;
    const int dx = static_cast<int>(std::lround(fx)), dy = static_cast<int>(std::lround(fy));
    if (std::fabs(fx - static_cast<float>(dx)) > 0.01f ||
        std::fabs(fy - static_cast<float>(dy)) > 0.01f || std::abs(dx) >= res ||
        std::abs(dy) >= res)
        return false;
    // What a texel of the old layer showed is dx, dy texels further on in the new map.
    const TexelRect dst{std::max(0, dx), std::max(0, dy), std::min(res, res + dx),
                        std::min(res, res + dy)};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_still_shadow.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_shadow.fbo);
    glViewport(0, 0, res, res);
    glBlitFramebuffer(dst.x0 - dx, dst.y0 - dy, dst.x1 - dx, dst.y1 - dy, dst.x0, dst.y0, dst.x1,
                      dst.y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    // The strips that came in: a band of columns and a band of rows.
    const TexelRect strips[2] = {
        dx > 0 ? TexelRect{0, 0, dx, res} : TexelRect{res + dx, 0, res, res},
        dy > 0 ? TexelRect{0, 0, res, dy} : TexelRect{0, res + dy, res, res}};
    glDepthMask(GL_TRUE);
    glEnable(GL_SCISSOR_TEST);
    for (const TexelRect& strip : strips) {
        if (strip.empty()) continue;
        glScissor(strip.x0, strip.y0, strip.x1 - strip.x0, strip.y1 - strip.y0);
        glClear(GL_DEPTH_BUFFER_BIT);
        draw_casters(view, true);
        m_stats.shadow_layer_texels +=
            static_cast<long long>(strip.x1 - strip.x0) * (strip.y1 - strip.y0);
    }
    glDisable(GL_SCISSOR_TEST);
    // The map now holds the still casters alone at the new placement: that is the new layer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_shadow.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_still_shadow.fbo);
    glBlitFramebuffer(0, 0, res, res, 0, 0, res, res, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadow.fbo);
    m_still_view_projection = now;
    return true;
}

GlBackend::TexelRect GlBackend::moving_casters_rect(const ViewData& view) const {
    const int res = m_shadow.width;
    const TexelRect full{0, 0, res, res};
    TexelRect r{res, res, 0, 0};
    for (const DrawItem& item : view.shadow_casters) {
        if (item.still) continue;
        const Aabb& b = item.bounds;
        if (!(b.min.x <= b.max.x)) return full; // no box: it may be anywhere
        for (int corner = 0; corner < 8; ++corner) {
            const Vec4 p = view.light.shadow_view_projection *
                           Vec4(corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y,
                                corner & 4 ? b.max.z : b.min.z, 1.0f);
            // An orthographic light: w is 1. Two texels more each way for the filtering.
            const float x = (p.x * 0.5f + 0.5f) * static_cast<float>(res);
            const float y = (p.y * 0.5f + 0.5f) * static_cast<float>(res);
            if (!std::isfinite(x) || !std::isfinite(y)) return full;
            r.x0 = std::min(r.x0,
                            static_cast<int>(std::clamp(std::floor(x) - 2.0f, 0.0f, float(res))));
            r.y0 = std::min(r.y0,
                            static_cast<int>(std::clamp(std::floor(y) - 2.0f, 0.0f, float(res))));
            r.x1 =
                std::max(r.x1, static_cast<int>(std::clamp(std::ceil(x) + 2.0f, 0.0f, float(res))));
            r.y1 =
                std::max(r.y1, static_cast<int>(std::clamp(std::ceil(y) + 2.0f, 0.0f, float(res))));
        }
    }
    return r;
}

void GlBackend::draw_casters(const ViewData& view, bool still) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // Both sides cast: open meshes (planes, sprites made solid) shadow from either side.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    const GLfloat* light_vp = glm::value_ptr(view.light.shadow_view_projection);
    glUseProgram(m_shadow_instanced_program);
    glUniformMatrix4fv(m_shadow_instanced_vp, 1, GL_FALSE, light_vp);
    glUseProgram(m_shadow_program);
    glUniformMatrix4fv(m_shadow_vp, 1, GL_FALSE, light_vp);
    const std::span<const DrawItem> casters = view.shadow_casters;
    const bool planned = m_caster_plan.size() == casters.size();
    for (std::size_t i = 0; i < casters.size(); ++i) {
        const DrawItem& item = casters[i];
        if (item.still != still) continue;
        const int plan = planned ? m_caster_plan[i] : kAlone;
        if (plan == kInGroup) continue;
        const GpuMesh* gpu = mesh_for(*item.mesh);
        note_state(draw_state_key(plan >= 0 ? DrawStateKind::CasterCopies : DrawStateKind::Caster));
        if (plan >= 0) {
            const DrawGroup& g = m_groups[static_cast<std::size_t>(plan)];
            glUseProgram(m_shadow_instanced_program);
            draw_instanced(*gpu, g.first, g.count);
            glUseProgram(m_shadow_program);
        } else {
            glUniformMatrix4fv(m_shadow_model, 1, GL_FALSE, glm::value_ptr(item.model));
            glBindVertexArray(gpu->vao);
            glDrawElements(GL_TRIANGLES, gpu->index_count, GL_UNSIGNED_INT, nullptr);
        }
        ++m_stats.shadow_draw_calls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

unsigned GlBackend::item_variant(const DrawItem& item, const GpuMesh& gpu, unsigned texture) const {
    const Material& m = *item.material;
    const bool lit = m.shader() == ShaderKind::Lit;
    // Work a pixel cannot need is left out of its program: shadow lookups for an object
    // wholly outside the shadowed sphere, linear fog for one wholly nearer than the fog.
    const bool known = item.bounds.min.x <= item.bounds.max.x;
    const LightData& light = m_view->light;
    const Vec3 nearest = glm::clamp(light.shadow_center, item.bounds.min, item.bounds.max);
    const bool in_shadow_reach =
        !known || glm::length(nearest - light.shadow_center) <= light.shadow_radius;
    const int taps = lit && m_shadows_this_view && item.receive_shadows && in_shadow_reach
                         ? std::max(light.shadow_taps, 1)
                         : 0;
    FogMode fog = m_view->settings->fog_mode;
    if (fog == FogMode::Linear && known) {
        const Vec3 c = m_view->camera_position;
        const Vec3 far{c.x < item.bounds.center().x ? item.bounds.max.x : item.bounds.min.x,
                       c.y < item.bounds.center().y ? item.bounds.max.y : item.bounds.min.y,
                       c.z < item.bounds.center().z ? item.bounds.max.z : item.bounds.min.z};
        if (glm::length(far - c) <= m_view->settings->fog_start) fog = FogMode::Off;
    }
    // Lit at the vertices where that looks the same (see GlBackendSettings): never a
    // texture (it varies per pixel), nor a curved shiny surface (its highlight moves across
    // a face); fogged per pixel where the triangles are too long for the fog.
    const bool per_vertex = m_settings.vertex_lighting && texture == m_white &&
                            !(lit && gpu.curved && m.smoothness() >= kCurvedHighlight);
    const bool pixel_fog =
        per_vertex && fog != FogMode::Off &&
        gpu.longest_edge * largest_scale(item.model) > vertex_fog_edge(*m_view->settings, fog);
    return variant_key(lit, taps, texture != m_white, fog, per_vertex, pixel_fog);
}

void GlBackend::draw_items(std::span<const DrawItem> items, bool transparent) {
    BlendMode blend = BlendMode::Opaque;
    if (transparent)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Opaque items in groups of copies are drawn instanced (see plan_instances); transparent
    // ones keep their back-to-front order, one draw each.
    const bool planned = !transparent && m_planned && m_opaque_plan.size() == items.size();
    for (std::size_t index = 0; index < items.size(); ++index) {
        const DrawItem& item = items[index];
        const int plan = planned ? m_opaque_plan[index] : kAlone;
        if (plan == kInGroup) continue;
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
        const unsigned variant = item_variant(item, *gpu, texture);
        const bool per_vertex = variant & (1u << 6);
        const unsigned program = plan >= 0 ? variant | kInstancedBit : variant;
        MeshProgram* p = mesh_program(program);
        if (!p) {
            ++m_stats.skipped;
            continue;
        }
        {
            std::uint32_t state = program;
            if (transparent)
                state |= kStateBlended | (blend == BlendMode::Additive ? kStateAdditive : 0u);
            if (item.double_sided) state |= kStateTwoSided;
            if (texture != m_white) state |= texture_state(item.texture);
            if ((variant & 6u) && (m_shadow.width & (m_shadow.width - 1)))
                state |= kStateShadowNpot;
            note_state(state);
        }
        if (p != m_current_mesh_program) {
            glUseProgram(p->id);
            m_current_mesh_program = p;
        }
        set_view_uniforms(*p);
        const Vec3 e = to_linear(m.emission_color());
        glUniform3f(p->emission, e.x, e.y, e.z);
        glUniform1f(p->smoothness, m.smoothness());
        glBindTexture(GL_TEXTURE_2D, texture);
        if (plan >= 0) {
            const DrawGroup& g = m_groups[static_cast<std::size_t>(plan)];
            draw_instanced(*gpu, g.first, g.count);
            ++m_stats.instanced_draw_calls;
            m_stats.instanced_items += g.count;
            m_stats.triangles += static_cast<long long>(gpu->index_count / 3) * g.count;
        } else {
            glUniformMatrix4fv(p->model, 1, GL_FALSE, glm::value_ptr(item.model));
            const glm::mat3 normal_matrix = glm::inverseTranspose(glm::mat3(item.model));
            glUniformMatrix3fv(p->normal_matrix, 1, GL_FALSE, glm::value_ptr(normal_matrix));
            const Color c = m.color();
            glUniform4f(p->base_color, c.r * item.tint.r, c.g * item.tint.g, c.b * item.tint.b,
                        c.a * item.tint.a);
            glBindVertexArray(gpu->vao);
            glDrawElements(GL_TRIANGLES, gpu->index_count, GL_UNSIGNED_INT, nullptr);
            m_stats.triangles += gpu->index_count / 3;
        }
        ++m_stats.draw_calls;
        if (per_vertex) ++m_stats.vertex_lit_draw_calls;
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
    if (m_output_fbo == 0) gl_api::draw_buffer(GL_BACK);
    glBlitFramebuffer(0, 0, m_scene.width, m_scene.height, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                      scaled ? GL_LINEAR : GL_NEAREST);
}

void GlBackend::stretch_corner(int scene_w, int scene_h, int width, int height) {
    // A framebuffer cannot be blitted onto itself where the two areas overlap: the corner goes
    // out to m_resolve and comes back stretched over the whole window.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolve.fbo);
    glBlitFramebuffer(0, 0, scene_w, scene_h, 0, 0, scene_w, scene_h, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_resolve.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl_api::draw_buffer(GL_BACK);
    glBlitFramebuffer(0, 0, scene_w, scene_h, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

void GlBackend::present() {
    if (m_settings.present_to_default_framebuffer || !m_has_frame || m_output.fbo == 0) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_output.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl_api::draw_buffer(GL_BACK);
    glBlitFramebuffer(0, 0, m_output.width, m_output.height, 0, 0, m_output.width, m_output.height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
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

} // namespace gl_backend

using gl_backend::GlBackend;

GlBackendResult create_gl_backend(Log& log, GlBackendSettings settings) {
    GlBackendResult result;
    auto backend = std::make_unique<GlBackend>(log, settings);
    if (!backend->init(result.error)) return result;
    result.backend = std::move(backend);
    return result;
}

} // namespace siren

// The OpenGL backend's shader programs (a mesh program per variant, the sky's two), the sky and
// the screen overlays. See render_gl.cpp for the frame.

#include "platform/render/gl_api.h"
#include "platform/render/gl_backend.h"
#include "platform/render/gl_shaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <vector>

namespace siren::gl_backend {

// Both sky programs come from the same two sources and differ only in SUN_PASS: 0 for m_sky[0],
// which draws the dome, and 1 for m_sky[1], which draws the square around the sun. The geometry of
// both is made only after both have linked, so a failure returns false before any vertex array or
// buffer exists. draw_sky relies on the order of the two programs.
bool GlBackend::build_sky(std::string& error) {
    for (int pass = 0; pass < 2; ++pass) {
        auto with_common = [](const char* source) {
            std::string text = source;
            const std::size_t at = text.find("SKY_COMMON");
            // The 10 is the length of the marker SKY_COMMON and must change with it. Only the
            // first marker is replaced, and a source without one passes through as it is.
            if (at != std::string::npos) text.replace(at, 10, gl_shaders::kSkyCommon);
            return text;
        };
        const std::string vs = with_common(gl_shaders::kSkyVertex);
        const std::string fs = with_common(gl_shaders::kSkyFragment);
        const std::string prefix = std::string(gl_api::kGlslHeader) + "#define SUN_PASS " +
                                   (pass == 1 ? "1" : "0") + "\n" + gl_shaders::kSrgbCommon;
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
    static constexpr float kRings[] = {-90, -60, -40,  -28, -20, -14, -10,  -7, -5, -3.5f, -2,
                                       -1,  0,   0.5f, 1,   2,   3,   4.5f, 6,  8,  10,    12.5f,
                                       15,  18,  22,   27,  33,  40,  48,   57, 67, 78,    90};
    constexpr int kSegments = 64;
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    const int rings = static_cast<int>(std::size(kRings));
    for (int r = 0; r < rings; ++r) {
        const float el = kRings[r] * kDegToRad;
        // One vertex more than there are segments: the last column repeats the first one's place,
        // so each ring has 65 vertices. Without it the quad at a = 63 would take its right-hand
        // side from the next ring.
        for (int a = 0; a <= kSegments; ++a) {
            const float az = static_cast<float>(a) / kSegments * 2.0f * kPi;
            vertices.insert(vertices.end(), {std::cos(el) * std::cos(az), std::sin(el),
                                             std::cos(el) * std::sin(az)});
        }
    }
    for (int r = 0; r + 1 < rings; ++r)
        for (int a = 0; a < kSegments; ++a) {
            // Ring 1, segment 0 gives i0 = 65 and i1 = 130, so the triangles 65, 130, 66 and 66,
            // 130, 131. On the rings at -90 and 90 degrees all vertices fall on one point, so one
            // triangle of each quad there has no area. The winding does not matter, as draw_sky
            // turns culling off.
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
    // The vertex array records this binding, so it must still be bound here; draw_sky then binds
    // the vertex array alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_dome_ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glGenVertexArrays(1, &m_sun_vao);
    glGenBuffers(1, &m_sun_vbo);
    glBindVertexArray(m_sun_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_sun_vbo);
    // Room for four corners of three floats and no data yet: draw_sky writes them afresh whenever
    // it draws the sun, with a call that cannot enlarge the buffer.
    glBufferData(GL_ARRAY_BUFFER, 4 * 3 * sizeof(float), nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    glBindVertexArray(0);
    return true;
}

// Builds a variant the first time it is asked for and hands out the kept one afterwards. Null
// means a key out of range or a variant that failed to link, so callers must check. A first build
// leaves the new program in use while a kept one leaves the binding alone, so a caller must still
// bind the program itself.
GlBackend::MeshProgram* GlBackend::mesh_program(unsigned key) {
    if (key >= kVariantCount) return nullptr;
    MeshProgram& p = m_mesh[key];
    if (p.id) return &p;
    // A failed variant keeps an id of 0, so without this flag each request would compile it again
    // and log the same error.
    if (m_mesh_failed[key]) return nullptr;
    // The key packs the variant's choices into bits. 0xd3, for example, reads as lit, taps field
    // 1, no texture, fog 1, per-vertex lighting and per-pixel fog.
    const bool lit = key & 1u;
    const unsigned taps = (key >> 1) & 3u;
    const bool textured = (key >> 3) & 1u;
    const unsigned fog = (key >> 4) & 3u;
    const bool per_vertex = (key >> 6) & 1u;
    const bool pixel_fog = (key >> 7) & 1u;
    const bool instanced = key & kInstancedBit;
    // The taps field is not the count itself: 1 means one tap, 2 means four, and 0 or 3 means
    // none. per_vertex has no define, because it picks a different pair of sources below.
    const std::string prefix =
        std::string(gl_api::kGlslHeader) + "#define INSTANCED " + (instanced ? "1" : "0") +
        "\n#define LIT " + std::to_string(lit ? 1 : 0) + "\n#define SHADOW_TAPS " +
        std::to_string(taps == 2   ? 4
                       : taps == 1 ? 1
                                   : 0) +
        "\n#define TEXTURED " + std::to_string(textured ? 1 : 0) + "\n#define FOG " +
        std::to_string(fog) + "\n#define PIXEL_FOG " + (pixel_fog ? "1" : "0") + "\n" +
        gl_shaders::kSrgbCommon + gl_shaders::kFogFactor;
    // Swaps the first marker in a source for a block of code. The instance inputs go into the
    // vertex source alone and the soft shadow into the fragment source alone, which the one prefix
    // for the pair could not do.
    auto put = [](const char* source, const char* line, const char* text) {
        std::string out = source;
        const std::size_t at = out.find(line);
        if (at != std::string::npos) out.replace(at, std::strlen(line), text);
        return out;
    };
    const std::string vs = put(per_vertex ? gl_shaders::kVertexLitVertex : gl_shaders::kMeshVertex,
                               "INSTANCE_INPUTS", gl_shaders::kInstanceInputs);
    const std::string fs =
        put(per_vertex ? gl_shaders::kVertexLitFragment : gl_shaders::kMeshFragment, "SOFT_SHADOW",
            gl_shaders::kSoftShadow);
    std::string error;
    p.id = gl_shaders::link_program(vs.c_str(), fs.c_str(), prefix, error);
    if (!p.id) {
        m_mesh_failed[key] = true;
        m_mesh_error = error;
        m_log.error("render: mesh shader variant " + std::to_string(key) + ": " + error);
        return nullptr;
    }
    // A uniform that a variant lacks gets location -1, and OpenGL ignores values sent there. That
    // lets set_view_uniforms treat all variants alike.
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
    p.shadow_pairs = loc("u_shadow_pairs");
    // glUniform1i writes to the program in use, so this must come first. The sampler units stay
    // with the program and need setting only once.
    glUseProgram(p.id);
    glUniform1i(p.texture, 0);
    glUniform1i(p.shadow_map, 1);
    // No view's uniforms are in this program yet. The first set_view_uniforms sends them provided
    // that the current view's stamp is not 0.
    p.view_stamp = 0;
    return &p;
}

// Sends what is the same for a whole view, once per program and view: the values stay in the
// program, so coming back to it within the view costs only the comparison. The program must
// already be in use, m_view must be set, and m_view_stamp must differ from one view to the next,
// or old values stay.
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
    // The bias stands on the left so that it acts after the shadow projection. glm fills a matrix
    // column by column, so the last four numbers are the shift: a clip x of -0.5 becomes 0.25.
    const Mat4 shadow_matrix = bias * view.light.shadow_view_projection;
    glUniformMatrix4fv(p.shadow_matrix, 1, GL_FALSE, glm::value_ptr(shadow_matrix));
    // At least 1, so that a view without a shadow map does not divide by zero below.
    const float res = static_cast<float>(std::max(view.light.shadow_resolution, 1));
    glUniform4f(p.shadow_params, view.light.shadow_strength, 2.0f * view.light.shadow_radius / res,
                std::max(view.light.shadow_radius, 1e-3f), 1.0f / res);
    glUniform3fv(p.shadow_center, 1, glm::value_ptr(view.light.shadow_center));
    glUniform1i(p.shadow_pairs, 2);
    // The fog range goes over as its reciprocal: a start of 50 and an end of 250 give 0.005. An
    // end at or before the start counts as a range of 0.0001, not as a zero or negative one.
    glUniform3f(p.fog_params, rs.fog_start, 1.0f / std::max(rs.fog_end - rs.fog_start, 0.0001f),
                rs.fog_density);
    glUniform3fv(p.fog_color, 1, glm::value_ptr(to_linear(rs.fog_color)));
}

// Draws the dome, then a square around the sun over it. The depth test stays on while depth writes
// are off, so nearer things already drawn hide the sky and the sky leaves the depth buffer as it
// was. Blending and culling are still off on return; only the depth mask is put back.
void GlBackend::draw_sky(const ViewData& view) {
    const RenderSettings& rs = *view.settings;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // The sky binds programs of its own, so the remembered mesh program is no longer the one in
    // use.
    m_current_mesh_program = nullptr;
    // Directions only: the view without its translation.
    const Mat4 rotation_projection = view.projection * Mat4(glm::mat3(view.view));
    const Vec3 to_sun = -view.light.direction;
    // Only the sky's sun is capped: an intensity of 3 counts as 2 here but lights the meshes in
    // full.
    const Vec3 sun = to_linear(view.light.color) * std::min(view.light.intensity, 2.0f);
    const bool sun_on = rs.sun_disc && view.light.enabled;
    // Both programs get the same values, so that the square's sky colours can agree with the dome
    // around it.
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
    note_state(draw_state_key(DrawStateKind::SkyDome));
    glUseProgram(m_sky[0].id);
    glBindVertexArray(m_dome_vao);
    glDrawElements(GL_TRIANGLES, m_dome_index_count, GL_UNSIGNED_INT, nullptr);
    if (sun_on) {
        // Out to 25 degrees from the sun the disc and the narrow glow add more than a step of
        // the 8-bit picture; beyond that the dome's colours are right.
        const Vec3 axis = glm::length(to_sun) > 1e-6f ? glm::normalize(to_sun) : kUp;
        // The cross product shrinks to nothing when its two vectors are parallel, so a sun higher
        // than about 64 degrees (a y above 0.9) is crossed with kForward instead of kUp.
        const Vec3 t1 = glm::normalize(glm::cross(axis, std::fabs(axis.y) > 0.9f ? kForward : kUp));
        const Vec3 t2 = glm::cross(axis, t1);
        // The square lies at distance 1 from the eye, so a half side of tan 25, about 0.466, puts
        // the middle of each edge at 25 degrees and the corners at about 33. The corners below run
        // in zigzag order, as a triangle strip needs.
        const float k = std::tan(25.0f * kDegToRad);
        const Vec3 corners[4] = {axis + (-t1 - t2) * k, axis + (t1 - t2) * k, axis + (-t1 + t2) * k,
                                 axis + (t1 + t2) * k};
        note_state(draw_state_key(DrawStateKind::Sun));
        glUseProgram(m_sky[1].id);
        glBindVertexArray(m_sun_vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_sun_vbo);
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof corners, corners);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glDepthMask(GL_TRUE);
}

// Uploads the whole list once, then draws it command by command in list order, each inside its own
// scissor box. An empty list returns before any state changes. Scissor and blending are switched
// off at the end, but the depth test and culling stay off.
void GlBackend::draw_overlay(const DrawList2D& list) {
    const std::size_t index_total = list.index_count();
    if (list.vertices.empty() || index_total == 0 || list.commands.empty()) return;
    const float out_w = static_cast<float>(m_output.width),
                out_h = static_cast<float>(m_output.height);
    const Vec2 display = (list.display_size.x > 0.0f && list.display_size.y > 0.0f)
                             ? list.display_size
                             : Vec2(out_w, out_h);
    // Clip rectangles are in display units and scissor boxes in output pixels: a display 1280 wide
    // on an output of 2560 gives 2, so a clip edge at 100 lands on pixel 200.
    const float sx = out_w / display.x, sy = out_h / display.y;

    glUseProgram(m_overlay_program);
    glUniform2f(m_overlay_display, display.x, display.y);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha has its own factors so that it adds up as coverage: 0.5 over 0.5 gives 0.75, where the
    // colour's factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(m_overlay_vao);

    const auto vbytes = static_cast<GLsizeiptr>(list.vertices.size() * sizeof(Vertex2D));
    glBindBuffer(GL_ARRAY_BUFFER, m_overlay_vbo);
    // The buffer only ever grows; a shorter list overwrites its front. The recorded size must
    // follow each glBufferData, or a later glBufferSubData could run past the end.
    if (vbytes > m_overlay_vbo_bytes) {
        glBufferData(GL_ARRAY_BUFFER, vbytes, list.vertices.data(), GL_STREAM_DRAW);
        m_overlay_vbo_bytes = vbytes;
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, list.vertices.data());
    }
    const std::size_t index_size = list.wide_indices ? 4 : 2;
    const void* index_data = list.wide_indices ? static_cast<const void*>(list.indices32.data())
                                               : static_cast<const void*>(list.indices16.data());
    // No element buffer is bound here: that binding comes with m_overlay_vao, which must therefore
    // be bound before the upload.
    const auto ibytes = static_cast<GLsizeiptr>(index_total * index_size);
    if (ibytes > m_overlay_ibo_bytes) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, ibytes, index_data, GL_STREAM_DRAW);
        m_overlay_ibo_bytes = ibytes;
    } else {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, index_data);
    }
    const GLenum index_type = list.wide_indices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const std::size_t vertex_total = list.vertices.size();
#ifdef __EMSCRIPTEN__
    // Starts unknown on each call because the vertex array still holds the pointers of the last
    // call's final command; even an offset of 0 must set them again.
    std::int64_t bound_base = -1; // the first vertex the attributes point at (-1: not known)
#endif

    for (const DrawCommand2D& cmd : list.commands) {
        if (cmd.index_count == 0) continue;
        // The UI's lists are ours, but a bad range would make the GPU read outside the buffers.
        if (static_cast<std::size_t>(cmd.index_offset) + cmd.index_count > index_total ||
            cmd.vertex_offset >= vertex_total) {
            // With 100 indices, a command of 10 from offset 90 just fits, while one of 12 is
            // counted and skipped. The rest of the list is still drawn.
            ++m_stats.skipped;
            problem(kProblemBadOverlay, "an overlay command reaches outside its lists; skipped");
            continue;
        }
        const float x0 = std::max(cmd.clip_rect.x * sx, 0.0f);
        const float y0 = std::max(cmd.clip_rect.y * sy, 0.0f);
        const float x1 = std::min(cmd.clip_rect.z * sx, out_w);
        const float y1 = std::min(cmd.clip_rect.w * sy, out_h);
        // Written with negations so that a NaN edge is skipped too, along with empty and inverted
        // boxes, whose negative sizes glScissor would refuse. The vertical flip below turns rows
        // 100 to 300 of a 1080-high output into a box that starts at 780 and is 200 high.
        if (!(x1 > x0) || !(y1 > y0)) continue;
        // Scissor boxes count from the bottom-left corner.
        glScissor(static_cast<GLint>(x0), static_cast<GLint>(out_h - y1),
                  static_cast<GLsizei>(x1 - x0 + 0.5f), static_cast<GLsizei>(y1 - y0 + 0.5f));
        glBindTexture(GL_TEXTURE_2D, texture_for(cmd.texture));
        const void* indices = gl_offset(static_cast<std::size_t>(cmd.index_offset) * index_size);
#ifdef __EMSCRIPTEN__
        // OpenGL ES 3.0 has no base vertex: the attributes start at the command's first vertex.
        if (static_cast<std::int64_t>(cmd.vertex_offset) != bound_base) {
            // Commands in a row with the same first vertex skip the three calls. Those calls take
            // whichever buffer is bound to GL_ARRAY_BUFFER, so the overlay's must still be bound.
            bound_base = static_cast<std::int64_t>(cmd.vertex_offset);
            const std::size_t base = static_cast<std::size_t>(cmd.vertex_offset) * sizeof(Vertex2D);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                                  gl_offset(base + offsetof(Vertex2D, pos)));
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                                  gl_offset(base + offsetof(Vertex2D, uv)));
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2D),
                                  gl_offset(base + offsetof(Vertex2D, rgba)));
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.index_count), index_type, indices);
#else
        // The base is added after an index is read, so 16-bit indices can reach beyond vertex
        // 65535: index 5 with a vertex offset of 70000 reads vertex 70005.
        glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(cmd.index_count), index_type,
                                 indices, static_cast<GLint>(cmd.vertex_offset));
#endif
        ++m_stats.overlay_draw_calls;
    }
    // Left on, the last command's box would also clip later draws and clears.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

} // namespace siren::gl_backend

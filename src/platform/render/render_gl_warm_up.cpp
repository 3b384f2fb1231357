// Programs built ahead. llvmpipe turns a program into machine code at its first draw in each
// new draw state (the target's formats, blending, depth writes, the samplers' formats and
// filters...), 20-60 ms a program on two cores: a level's first frames met six of them. Where
// the player waits (the start-up picture, the loading screen, the garage left alone), one
// hidden draw of each state the next scenes will draw, into the target the views draw into,
// builds them there: the draw is one triangle inside an empty scissor, which changes no pixel.
#include "platform/render/gl_api.h"
#include "platform/render/gl_backend.h"

#include <array>
#include <cstdlib>

namespace siren {

namespace {

// Gathered by running every scene with SIREN_DRAW_STATES set (tools/perf.py over all scenes
// at each quality level); tests/app/program_warm_up_test.cpp fails when a scene draws a
// state missing here.
// Ordered by what a player meets first: the garage, then the first levels, then the rest.
constexpr std::uint32_t kLowest[] = {
    0x00000041u, 0x000000d1u, 0x01000000u, 0x00000001u, 0x00000141u, 0x00000051u, 0x00000151u,
    0x02000000u, 0x00032a18u, 0x00032a08u, 0x00000011u, 0x000001d1u, 0x00000101u, 0x00000111u,
};
constexpr std::uint32_t kMiddle[] = {
    0x04000000u, 0x00000043u, 0x000000d3u, 0x01000000u, 0x00040043u, 0x00040003u,
    0x000400d3u, 0x00000041u, 0x05000000u, 0x00000143u, 0x00000003u, 0x000000d1u,
    0x00000051u, 0x00000053u, 0x00000153u, 0x00000151u, 0x02000000u, 0x00032a18u,
    0x00032a08u, 0x00000141u, 0x00000013u, 0x000001d3u, 0x00000011u, 0x000001d1u,
    0x00000103u, 0x00000001u, 0x00000101u, 0x00000111u, 0x00000113u,
};
constexpr std::uint32_t kHighest[] = {
    0x04000000u, 0x00040045u, 0x000400d5u, 0x01000000u, 0x00000045u, 0x00000005u, 0x000000d5u,
    0x00000041u, 0x05000000u, 0x00000145u, 0x00000055u, 0x00000051u, 0x00000155u, 0x000000d1u,
    0x00000151u, 0x02000000u, 0x00032a18u, 0x00032a08u, 0x00000015u, 0x000001d5u, 0x00000011u,
    0x000001d1u, 0x00000105u, 0x00000111u, 0x00000141u, 0x00000001u, 0x00000101u, 0x00000115u,
};

} // namespace

std::span<const std::uint32_t> warm_up_states(int quality_level) {
    switch (quality_level) {
    case kQualityLowest:
        return kLowest;
    case kQualityHighest:
        return kHighest;
    default:
        return kMiddle;
    }
}

namespace gl_backend {

namespace {

bool power_of_two(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

bool contains(const std::vector<std::uint32_t>& sorted, std::uint32_t key) {
    return std::binary_search(sorted.begin(), sorted.end(), key);
}

void insert_sorted(std::vector<std::uint32_t>& sorted, std::uint32_t key) {
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), key);
    if (at == sorted.end() || *at != key) sorted.insert(at, key);
}

constexpr std::uint32_t kTextureBits = 0x3fu << kStateTextureShift;

} // namespace

std::uint32_t GlBackend::texture_state(const Texture* texture) {
    if (!texture) return 0;
    std::uint32_t bits = texture->format() == TextureFormat::Alpha8 ? 1u : 0u;
    bits |= static_cast<std::uint32_t>(texture->filter()) << 1;
    if (texture->wrap() == TextureWrap::Repeat) bits |= 1u << 3;
    if (power_of_two(texture->width())) bits |= 1u << 4;
    if (power_of_two(texture->height())) bits |= 1u << 5;
    return bits << kStateTextureShift;
}

void GlBackend::note_new_state(std::vector<std::uint32_t>::iterator at, std::uint32_t key) {
    m_drawn_states.insert(at, key);
    if (m_state_log) {
        std::fprintf(m_state_log, "%d 0x%08x\n", m_state_level, static_cast<unsigned>(key));
        std::fflush(m_state_log);
    }
}

void GlBackend::warm_up(const FrameData& frame, unsigned target, int scene_w, int scene_h) {
    // The browser's compiler is not llvmpipe's: what it builds at a first draw it keeps in its
    // own cache, and a hidden draw there only costs.
    if constexpr (gl_api::kEs) return;
    if (frame.quality_level != m_warm_level) {
        m_warmed.clear(); // another quality level may draw into another target
        m_warm_level = frame.quality_level;
    }
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::microseconds(frame.warm_up_microseconds);
    int built = 0, left = 0;
    for (const std::uint32_t key : frame.warm_up) {
        if (contains(m_drawn_states, key) || contains(m_warmed, key)) continue;
        if (built > 0 && std::chrono::steady_clock::now() >= until) {
            ++left;
            continue;
        }
        warm_state(key, target, scene_w, scene_h);
        insert_sorted(m_warmed, key); // tried once: a state that cannot be drawn stays so
        ++built;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, scene_w, scene_h);
    m_current_mesh_program = nullptr;
    m_stats.warmed_up = built;
    m_stats.warm_up_left = left;
}

bool GlBackend::warm_state(std::uint32_t key, unsigned target, int scene_w, int scene_h) {
    if (!m_warm_mesh) {
        m_warm_mesh = Mesh::create("warm-up");
        const Vec3 positions[3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
        const Vec3 normals[3] = {kUp, kUp, kUp};
        const Vec2 uvs[3] = {{0, 0}, {0, 1}, {1, 0}};
        const std::uint32_t indices[3] = {0, 1, 2};
        m_warm_mesh->set_positions(positions);
        m_warm_mesh->set_normals(normals);
        m_warm_mesh->set_uvs(uvs);
        m_warm_mesh->set_indices(indices);
    }
    const GpuMesh* gpu = mesh_for(*m_warm_mesh);
    if (!gpu) return false;
    // Depth textures like the shadow map's, a side a power of two or not.
    const auto shadow_texture = [this](bool npot) {
        GLuint& id = m_warm_shadow[npot ? 1 : 0];
        if (!id) {
            id = make_shadow_depth_texture(npot ? 3 : 4);
        }
        return id;
    };
    const auto draw_mesh = [&](bool copies) {
        if (copies) {
            if (m_instance_vbo_bytes < static_cast<std::ptrdiff_t>(sizeof(InstanceData))) {
                glBindBuffer(GL_ARRAY_BUFFER, m_instance_vbo);
                m_instance_vbo_bytes = static_cast<std::ptrdiff_t>(sizeof(InstanceData));
                glBufferData(GL_ARRAY_BUFFER, m_instance_vbo_bytes, nullptr, GL_DYNAMIC_DRAW);
            }
            draw_instanced(*gpu, 0, 1);
        } else {
            glBindVertexArray(gpu->vao);
            glDrawElements(GL_TRIANGLES, gpu->index_count, GL_UNSIGNED_INT, nullptr);
        }
    };

    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, scene_w, scene_h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CW);
    if (key & kStateTwoSided)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    m_current_mesh_program = nullptr;

    switch (static_cast<DrawStateKind>(key >> kStateKindShift)) {
    case DrawStateKind::Mesh: {
        const unsigned program = key & (kVariantCount - 1);
        MeshProgram* p = mesh_program(program);
        if (!p) return false;
        glUseProgram(p->id);
        if (key & kStateBlended) {
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
            if (key & kStateAdditive)
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            else
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                    GL_ONE_MINUS_SRC_ALPHA);
        }
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D,
                      (program & 6u) ? shadow_texture(key & kStateShadowNpot) : m_dummy_shadow);
        glActiveTexture(GL_TEXTURE0);
        GLuint texture = m_white;
        if ((program >> 3) & 1u) {
            const std::uint32_t bits = (key & kTextureBits) >> kStateTextureShift;
            const int w = (bits >> 4) & 1u ? 4 : 3, h = (bits >> 5) & 1u ? 4 : 3;
            std::shared_ptr<Texture> t;
            if (bits & 1u) {
                const std::array<std::uint8_t, 16> alpha{};
                t = Texture::create_alpha(w, h,
                                          std::span(alpha).first(static_cast<std::size_t>(w * h)));
            } else {
                const std::array<std::uint8_t, 64> rgba{};
                t = Texture::create_rgba(
                    w, h, std::span(rgba).first(static_cast<std::size_t>(w * h * 4)));
            }
            if (!t) return false;
            const auto filter = static_cast<TextureFilter>((bits >> 1) & 3u);
            if (filter > TextureFilter::Mipmap) return false;
            t->set_filter(filter);
            t->set_wrap((bits >> 3) & 1u ? TextureWrap::Repeat : TextureWrap::Clamp);
            texture = texture_for(t.get());
            m_warm_textures.push_back(std::move(t)); // its upload lives as long as it does
        }
        glBindTexture(GL_TEXTURE_2D, texture);
        draw_mesh((program & kInstancedBit) != 0);
        return true;
    }
    case DrawStateKind::SkyDome:
    case DrawStateKind::Sun:
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        if (static_cast<DrawStateKind>(key >> kStateKindShift) == DrawStateKind::SkyDome) {
            glUseProgram(m_sky[0].id);
            glBindVertexArray(m_dome_vao);
            glDrawElements(GL_TRIANGLES, m_dome_index_count, GL_UNSIGNED_INT, nullptr);
        } else {
            glUseProgram(m_sky[1].id);
            glBindVertexArray(m_sun_vao);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        return true;
    case DrawStateKind::DepthFirst:
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glUseProgram(m_shadow_program);
        draw_mesh(false);
        return true;
    case DrawStateKind::Caster:
    case DrawStateKind::CasterCopies: {
        // Into a depth-only target of the shadow map's format.
        if (!m_warm_caster_fbo) {
            glGenFramebuffers(1, &m_warm_caster_fbo);
            const GLuint depth = shadow_texture(false);
            glBindFramebuffer(GL_FRAMEBUFFER, m_warm_caster_fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
            gl_api::draw_buffer(GL_NONE);
            glReadBuffer(GL_NONE);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, m_warm_caster_fbo);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
        glViewport(0, 0, 4, 4);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 4.0f);
        const bool copies =
            static_cast<DrawStateKind>(key >> kStateKindShift) == DrawStateKind::CasterCopies;
        glUseProgram(copies ? m_shadow_instanced_program : m_shadow_program);
        draw_mesh(copies);
        return true;
    }
    }
    return false;
}

} // namespace gl_backend

} // namespace siren

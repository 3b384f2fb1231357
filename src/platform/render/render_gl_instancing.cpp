// The OpenGL backend's instanced draws: copies of one mesh drawn alike but for their placement
// and colour (a highway's traffic cars, wheels and lamps; the rain's streaks and the spray's
// droplets) go in one draw each. On a software rasteriser every draw costs the main thread the
// driver's set-up of its state; the pixels cost the same either way. See render_gl.cpp for the
// frame.

#include "platform/render/gl_api.h"
#include "platform/render/gl_backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>

namespace siren::gl_backend {

namespace {

/// The instanced programs turn normals by the model's own axes: only right for a model that
/// scales alike along them (and keeps them square to each other).
bool scales_alike(const Mat4& model) {
    const Vec3 x(model[0]), y(model[1]), z(model[2]);
    const float lx = glm::dot(x, x), ly = glm::dot(y, y), lz = glm::dot(z, z);
    const float tolerance = 1e-4f * std::max({lx, ly, lz});
    return std::fabs(lx - ly) <= tolerance && std::fabs(lx - lz) <= tolerance &&
           std::fabs(glm::dot(x, y)) <= tolerance && std::fabs(glm::dot(x, z)) <= tolerance &&
           std::fabs(glm::dot(y, z)) <= tolerance && lx > 0.0f;
}

/// Sets v to n elements, growing it by at least half when it must grow: a list that grows by
/// an item now and then (traffic coming into view) would otherwise allocate each time.
template <typename T> void set_size(std::vector<T>& v, std::size_t n, const T& value) {
    if (v.capacity() < n) v.reserve(std::max(n, v.capacity() + v.capacity() / 2 + 16));
    v.assign(n, value);
}

} // namespace

void GlBackend::plan_instances(std::span<const DrawItem> items, bool casters,
                               std::vector<int>& plan) {
    const std::size_t n = items.size();
    set_size(plan, n, kAlone);
    if (!m_settings.instancing || n < 2) return;
    set_size(m_group_keys, n, GroupKey{});
    set_size(m_group_order, n, std::uint32_t{0});
    for (std::size_t i = 0; i < n; ++i) {
        const DrawItem& item = items[i];
        GroupKey& k = m_group_keys[i];
        k = GroupKey{};
        k.mesh = item.mesh;
        m_group_order[i] = static_cast<std::uint32_t>(i);
        if (casters) {
            k.still = item.still;
            k.eligible = true;
            continue;
        }
        const Material& m = *item.material;
        const GpuMesh* gpu = mesh_for(*item.mesh);
        k.texture = texture_for(item.texture);
        k.variant = item_variant(item, *gpu, k.texture);
        k.smoothness = m.smoothness();
        k.emission = m.emission_color();
        k.double_sided = item.double_sided;
        k.mirrored = item.mirrored;
        k.eligible = scales_alike(item.model);
    }
    auto less = [this](std::uint32_t ia, std::uint32_t ib) {
        const GroupKey& a = m_group_keys[ia];
        const GroupKey& b = m_group_keys[ib];
        if (a.eligible != b.eligible) return a.eligible;
        if (a.mesh != b.mesh) return std::less<const Mesh*>{}(a.mesh, b.mesh);
        if (a.variant != b.variant) return a.variant < b.variant;
        if (a.texture != b.texture) return a.texture < b.texture;
        if (a.smoothness != b.smoothness) return a.smoothness < b.smoothness;
        if (a.emission.r != b.emission.r) return a.emission.r < b.emission.r;
        if (a.emission.g != b.emission.g) return a.emission.g < b.emission.g;
        if (a.emission.b != b.emission.b) return a.emission.b < b.emission.b;
        if (a.double_sided != b.double_sided) return a.double_sided < b.double_sided;
        if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
        if (a.still != b.still) return a.still < b.still;
        return ia < ib;
    };
    auto equal = [this](std::uint32_t ia, std::uint32_t ib) {
        const GroupKey& a = m_group_keys[ia];
        const GroupKey& b = m_group_keys[ib];
        return a.eligible && b.eligible && a.mesh == b.mesh && a.variant == b.variant &&
               a.texture == b.texture && a.smoothness == b.smoothness && a.emission == b.emission &&
               a.double_sided == b.double_sided && a.mirrored == b.mirrored && a.still == b.still;
    };
    std::sort(m_group_order.begin(), m_group_order.end(), less);
    for (std::size_t run = 0; run < n;) {
        std::size_t end = run + 1;
        while (end < n && equal(m_group_order[run], m_group_order[end]))
            ++end;
        if (end - run >= 2) {
            // Sorted by index within the run: the first is the earliest item of the group.
            plan[m_group_order[run]] = static_cast<int>(m_groups.size());
            DrawGroup g;
            g.first = static_cast<int>(m_instances.size());
            g.count = static_cast<int>(end - run);
            for (std::size_t j = run; j < end; ++j) {
                const std::uint32_t i = m_group_order[j];
                if (j > run) plan[i] = kInGroup;
                const DrawItem& item = items[i];
                InstanceData d;
                std::memcpy(d.model, glm::value_ptr(item.model), sizeof d.model);
                const Color c = item.material->color();
                d.color[0] = c.r * item.tint.r;
                d.color[1] = c.g * item.tint.g;
                d.color[2] = c.b * item.tint.b;
                d.color[3] = c.a * item.tint.a;
                m_instances.push_back(d);
            }
            m_groups.push_back(g);
        }
        run = end;
    }
}

void GlBackend::prepare_instances(const ViewData& view, bool casters) {
    // Room for the busiest scenes from the first frame (the rainy highway's 740 items and its
    // groups, about 90 KB), so that traffic coming into view later grows no list in a steady
    // frame. Longer lists still grow by half.
    constexpr std::size_t kItemsAtStart = 1024, kGroupsAtStart = 256;
    if (m_instances.capacity() < kItemsAtStart) {
        m_instances.reserve(kItemsAtStart);
        m_groups.reserve(kGroupsAtStart);
        m_group_keys.reserve(kItemsAtStart);
        m_group_order.reserve(kItemsAtStart);
        m_opaque_plan.reserve(kItemsAtStart);
        m_caster_plan.reserve(kItemsAtStart);
    }
    m_instances.clear();
    m_groups.clear();
    if (casters)
        plan_instances(view.shadow_casters, true, m_caster_plan);
    else
        set_size(m_caster_plan, view.shadow_casters.size(), kAlone);
    plan_instances(view.opaque, false, m_opaque_plan);
    m_planned = true;
    if (m_instances.empty()) return;
    // A fresh store each view: the driver need not wait for the draws of the last one.
    glBindBuffer(GL_ARRAY_BUFFER, m_instance_vbo);
    const auto bytes = static_cast<GLsizeiptr>(m_instances.size() * sizeof(InstanceData));
    glBufferData(GL_ARRAY_BUFFER, bytes, m_instances.data(), GL_STREAM_DRAW);
    m_instance_vbo_bytes = bytes;
}

void GlBackend::draw_instanced(const GpuMesh& gpu, int first, int count) {
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_instance_vbo);
    const std::size_t base = static_cast<std::size_t>(first) * sizeof(InstanceData);
    for (GLuint i = 0; i < 5; ++i) {
        const GLuint location = 4 + i;
        glEnableVertexAttribArray(location);
        const std::size_t at =
            i < 4 ? base + i * 4 * sizeof(float) : base + offsetof(InstanceData, color);
        glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), gl_offset(at));
        glVertexAttribDivisor(location, 1);
    }
    glDrawElementsInstanced(GL_TRIANGLES, gpu.index_count, GL_UNSIGNED_INT, nullptr, count);
    // The mesh's own draws read no instance data.
    for (GLuint location = 4; location < 9; ++location)
        glDisableVertexAttribArray(location);
}

} // namespace siren::gl_backend

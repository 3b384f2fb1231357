#include "platform/render/render_system.h"

#include "platform/scene/game_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

namespace siren {

namespace {

/// Removal by swapping with the last entry; each element remembers its index.
template <class T> void registry_add(std::vector<T*>& list, T& item, int& index) {
    // An index of zero or more means the item is already listed, so adding it twice does nothing.
    if (index >= 0) return;
    index = static_cast<int>(list.size());
    list.push_back(&item);
}

/// `index_of(x)` gives the index member of element x.
template <class T, class IndexOf>
void registry_remove(std::vector<T*>& list, T& item, IndexOf index_of) {
    int& index = index_of(&item);
    const auto i = static_cast<std::size_t>(index);
    // An item that is not in this list, because it never was or has already left, just gets its
    // index reset.
    if (index < 0 || i >= list.size() || list[i] != &item) {
        index = -1;
        return;
    }
    T* last = list.back();
    // Removing B from A, B, C, D leaves A, D, C. The order is not kept, so whoever needs a fixed
    // order has to sort. If the item is itself the last entry, the steps write it over itself,
    // which is why its index is set to -1 at the very end.
    list[i] = last;
    index_of(last) = index;
    list.pop_back();
    index = -1;
}

/// Six planes (a, b, c, d) with inside where a*x + b*y + c*z + d >= 0.
struct Frustum {
    // The planes are not normalised: the sign of a result counts, but its size is not a distance
    // in metres.
    Vec4 planes[6];

    explicit Frustum(const Mat4& vp) {
        // glm indexes by column first, so a row has to be gathered across the four columns.
        const Vec4 row0{vp[0][0], vp[1][0], vp[2][0], vp[3][0]};
        const Vec4 row1{vp[0][1], vp[1][1], vp[2][1], vp[3][1]};
        const Vec4 row2{vp[0][2], vp[1][2], vp[2][2], vp[3][2]};
        const Vec4 row3{vp[0][3], vp[1][3], vp[2][3], vp[3][3]};
        // A point is inside when -w <= x <= w in clip space, and likewise for y and z. The half x
        // >= -w becomes row3 + row0 >= 0. The depth pair relies on OpenGL's clip range of -w to w.
        planes[0] = row3 + row0;
        planes[1] = row3 - row0;
        planes[2] = row3 + row1;
        planes[3] = row3 - row1;
        planes[4] = row3 + row2;
        planes[5] = row3 - row2;
    }

    // Rejects a box only if it lies wholly behind one plane. A big box near a corner of the
    // frustum may pass although it is outside, which costs a draw but loses nothing visible.
    bool intersects(const Aabb& b) const {
        for (const Vec4& p : planes) {
            // The box corner farthest along the plane normal.
            const Vec3 corner{p.x >= 0.0f ? b.max.x : b.min.x, p.y >= 0.0f ? b.max.y : b.min.y,
                              p.z >= 0.0f ? b.max.z : b.min.z};
            if (p.x * corner.x + p.y * corner.y + p.z * corner.z + p.w < 0.0f) return false;
        }
        return true;
    }
};

// Brings a quality level into the ranges the rest of the code relies on: a shadow resolution of
// 100 becomes 256, 6 samples become 4 and 3 taps become 1.
QualityLevelSettings sanitized(QualityLevelSettings q) {
    if (q.shadow_resolution <= 0)
        q.shadow_resolution = 0;
    else
        q.shadow_resolution = std::clamp(q.shadow_resolution, 256, 8192);
    q.msaa_samples = q.msaa_samples >= 8   ? 8
                     : q.msaa_samples >= 4 ? 4
                     : q.msaa_samples >= 2 ? 2
                                           : 0;
    // Must come before the clamp below, which would let a NaN through.
    if (!std::isfinite(q.render_scale)) q.render_scale = 1.0f;
    if (!std::isfinite(q.shadow_distance) || q.shadow_distance < 0.0f) q.shadow_distance = 0.0f;
    q.shadow_taps = q.shadow_taps >= 4 ? 4 : 1;
    q.render_scale = std::clamp(q.render_scale, 0.25f, 1.0f);
    return q;
}

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float luminance(Color c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

/// FNV-1a over raw bytes, eight at a time: the frame's change test (a hash, not a copy, so it
/// allocates nothing; a whole menu's overlay is a few hundred kilobytes).
struct Hasher {
    std::uint64_t h = 1469598103934665603ull;
    // Words are copied out with memcpy because the data need not be aligned. The shift folds high
    // bits down, as multiplication carries changes upward only. A block of 20 bytes takes two
    // words and then four single bytes.
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            h = (h ^ w) * 1099511628211ull;
            h ^= h >> 29;
        }
        for (; i < n; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    // Hashes the object's raw bytes, so a pointer counts by its address and not by what it points
    // to. A type with padding does not belong here, as its unused bytes could differ between equal
    // values.
    template <class T> void value(const T& v) { bytes(&v, sizeof v); }
};

/// Added to a ground's sort distance: behind anything the camera can see.
constexpr float kGroundLast = 1.0e7f;
/// Metres behind the shadowed sphere (toward the light) that still cast into it: tall
/// objects and ramps outside the camera's reach.
constexpr float kShadowCasterReach = 100.0f;

/// Frames a renderer's mesh and placement must stay the same before it counts as still.
constexpr int kStillFrames = 30;

} // namespace

RenderSystem::RenderSystem(Engine& engine, std::unique_ptr<RenderBackend> backend,
                           RenderSystemSettings settings)
    : m_engine(engine), m_backend(backend ? std::move(backend) : create_null_backend()),
      m_system_settings(settings), m_width(1), m_height(1),
      m_default_lit(Material::create(ShaderKind::Lit, Color::white(), "Default")),
      m_default_sprite(Material::create(ShaderKind::Sprite, Color::white(), "Sprite")) {
    // Goes through the setter so that the starting size gets the same limits as a later resize.
    set_output_size(settings.output_width, settings.output_height);
    // Components enabled before the system existed could not register; collect them now.
    std::vector<Renderer*> renderers;
    engine.find_objects_of_type<Renderer>(renderers);
    for (Renderer* r : renderers)
        if (r->is_active_and_enabled()) add_renderer(*r);
    std::vector<Camera*> cameras;
    engine.find_objects_of_type<Camera>(cameras);
    for (Camera* c : cameras)
        if (c->is_active_and_enabled()) add_camera(*c);
    std::vector<Light*> lights;
    engine.find_objects_of_type<Light>(lights);
    for (Light* l : lights)
        if (l->is_active_and_enabled()) add_light(*l);
}

RenderSystem::~RenderSystem() {
    // Components outlive the system only inside the engine's destructor; make sure they do not
    // try to leave a list that is gone.
    for (Renderer* r : m_renderers)
        r->m_registry_index = -1;
    for (Camera* c : m_cameras)
        c->m_registry_index = -1;
    for (Light* l : m_lights)
        l->m_registry_index = -1;
}

void RenderSystem::add_renderer(Renderer& r) {
    registry_add(m_renderers, r, r.m_registry_index);
}
void RenderSystem::remove_renderer(Renderer& r) {
    // The lambda returns a reference because registry_remove() also writes the moved element's new
    // index through it.
    registry_remove(m_renderers, r, [](Renderer* x) -> int& { return x->m_registry_index; });
}
void RenderSystem::add_camera(Camera& c) {
    registry_add(m_cameras, c, c.m_registry_index);
}
void RenderSystem::remove_camera(Camera& c) {
    registry_remove(m_cameras, c, [](Camera* x) -> int& { return x->m_registry_index; });
}
void RenderSystem::add_light(Light& l) {
    registry_add(m_lights, l, l.m_registry_index);
}
void RenderSystem::remove_light(Light& l) {
    registry_remove(m_lights, l, [](Light* x) -> int& { return x->m_registry_index; });
}

void RenderSystem::set_system_settings(const RenderSystemSettings& settings) {
    // The quality levels and ground width apply from the next render(), which reads them afresh.
    // The output size in the settings is not applied here; set_output_size() does that.
    m_system_settings = settings;
}

void RenderSystem::set_output_size(int width, int height) {
    // A minimum of 1 keeps the aspect ratio's division valid when a window reports a size of 0.
    width = std::clamp(width, 1, 16384);
    height = std::clamp(height, 1, 16384);
    if (width != m_width || height != m_height) m_force_draw = true;
    m_width = width;
    m_height = height;
}

// Reads the prepared renderers, the views and the submitted overlays, so render() must have filled
// all three first. Contents of meshes and textures count through their revision numbers; a change
// that leaves the revision alone is not noticed.
std::uint64_t RenderSystem::hash_scene() const {
    Hasher h;
    for (const Prepared& p : m_prepared) {
        h.value(p.item.mesh);
        h.value(p.item.mesh->revision());
        h.value(p.item.material);
        h.value(p.item.material->color());
        h.value(p.item.material->emission_color());
        h.value(p.item.texture);
        if (p.item.texture) h.value(p.item.texture->revision());
        h.value(p.item.model);
        h.value(p.item.tint);
    }
    // Camera matrices are left to hash_cameras(), so that a moving camera can be told from a
    // changed scene. The shadow placement follows the camera and is left out here too.
    for (std::size_t i = 0; i < m_view_count; ++i) {
        const LightData& l = m_views[i].light;
        h.value(l.enabled);
        h.value(l.direction);
        h.value(l.color);
        h.value(l.intensity);
        h.value(l.shadows);
        h.value(l.shadow_resolution);
        h.value(m_views[i].clear);
        h.value(m_views[i].background);
    }
    h.value(m_settings.ambient_sky);
    h.value(m_settings.ambient_ground);
    h.value(m_settings.ambient_intensity);
    h.value(m_settings.fog_mode);
    h.value(m_settings.fog_color);
    h.value(m_settings.fog_start);
    h.value(m_settings.fog_end);
    h.value(m_settings.fog_density);
    h.value(m_settings.sky_top);
    h.value(m_settings.sky_horizon);
    h.value(m_settings.sky_ground);
    h.value(m_settings.sun_disc);
    h.value(m_engine.quality_level());
    for (std::size_t i = 0; i < m_overlay_count; ++i) {
        const DrawList2D& o = m_overlays[i];
        h.value(o.display_size);
        h.bytes(o.vertices.data(), o.vertices.size() * sizeof(Vertex2D));
        h.bytes(o.indices16.data(), o.indices16.size() * sizeof(std::uint16_t));
        h.bytes(o.indices32.data(), o.indices32.size() * sizeof(std::uint32_t));
        for (const DrawCommand2D& c : o.commands) {
            h.value(c.clip_rect);
            h.value(c.texture);
            // A texture updated in place keeps its address, and the revision is what gives the
            // change away.
            if (c.texture) h.value(c.texture->revision());
            h.value(c.index_offset);
            h.value(c.index_count);
            h.value(c.vertex_offset);
        }
    }
    return h.h;
}

std::uint64_t RenderSystem::hash_cameras() const {
    Hasher h;
    for (std::size_t i = 0; i < m_view_count; ++i) {
        h.value(m_views[i].view_projection);
        h.value(m_views[i].camera_position);
    }
    return h.h;
}

std::unique_ptr<RenderBackend> RenderSystem::set_backend(std::unique_ptr<RenderBackend> backend) {
    // The new backend has drawn no frame and holds no shadow map, so neither may be skipped next
    // time. The caller receives the old backend and owns it.
    m_force_draw = true;
    m_shadow_map_valid = false;
    std::unique_ptr<RenderBackend> old = std::move(m_backend);
    m_backend = backend ? std::move(backend) : create_null_backend();
    return old;
}

void RenderSystem::submit_overlay(const DrawList2D& list) {
    if (!m_drawing && !m_rendering) return; // no frame will take it
    // The slots outlive the frame, so the assignments below reuse their memory. The reference to a
    // slot is taken after emplace_back(), which may move them all.
    if (m_overlay_count == m_overlays.size()) m_overlays.emplace_back();
    DrawList2D& dst = m_overlays[m_overlay_count++];
    dst.display_size = list.display_size;
    dst.wide_indices = list.wide_indices;
    dst.vertices.assign(list.vertices.begin(), list.vertices.end());
    dst.indices16.assign(list.indices16.begin(), list.indices16.end());
    dst.indices32.assign(list.indices32.begin(), list.indices32.end());
    dst.commands.assign(list.commands.begin(), list.commands.end());
}

int RenderSystem::add_overlay_source(OverlaySource source) {
    // Ids count up and are not handed out again on removal, so a stale id cannot remove a newer
    // source.
    const int id = m_next_source_id++;
    m_overlay_sources.emplace_back(id, std::move(source));
    return id;
}

void RenderSystem::remove_overlay_source(int id) {
    std::erase_if(m_overlay_sources, [id](const auto& s) { return s.first == id; });
}

bool RenderSystem::save_png(const std::string& path, std::string* error) {
    PixelImage image;
    if (!m_backend->read_pixels(image)) {
        if (error) *error = std::string("no frame to save (") + m_backend->name() + " backend)";
        return false;
    }
    // The siren:: is needed, since the plain name would find this member function first.
    return siren::save_png(image, path, error);
}

// Picks the active light with the most power, intensity times luminance: white at 1 beats pure
// blue at 5, which comes to 0.361. Equal lights are settled by the lower id, because list order
// changes when lights are removed.
Light* RenderSystem::main_light() const {
    Light* best = nullptr;
    float best_power = 0.0f;
    for (Light* l : m_lights) {
        if (!l->is_active_and_enabled()) continue;
        const float power = l->intensity * luminance(l->color);
        // Negated so that a NaN power is passed over along with zero and negative ones.
        if (!(power > 0.0f)) continue;
        if (!best || power > best_power || (power == best_power && l->id() < best->id())) {
            best = l;
            best_power = power;
        }
    }
    return best;
}

// Rebuilds m_prepared with one entry per drawable renderer, with material, texture, placement and
// world bounds resolved. The entries hold plain pointers to meshes and materials, which have to
// stay alive until the frame is drawn.
void RenderSystem::prepare_renderers() {
    m_prepared.clear();
    for (Renderer* r : m_renderers) {
        // Cleared ahead of the early exits, so a renderer that is skipped does not keep last
        // frame's value; build_view() sets it again.
        r->m_visible = false;
        if (!r->is_active_and_enabled()) continue;
        const Mesh* mesh = r->prepare_mesh();
        if (!mesh || mesh->triangle_count() == 0) continue;
        if (!mesh->is_valid()) {
            // Both warnings in this loop share the flag, so a renderer does not fill the log frame
            // after frame.
            if (!r->m_warned) {
                r->m_warned = true;
                m_engine.log().warning("render: mesh '" + mesh->name() + "' on '" +
                                       r->game_object().name() +
                                       "' has inconsistent vertex arrays or indices; not drawn");
            }
            continue;
        }
        const Material* material = r->m_material.get();
        if (!material) material = r->double_sided() ? m_default_sprite.get() : m_default_lit.get();
        Prepared p;
        p.renderer = r;
        p.item.mesh = mesh;
        p.item.material = material;
        const Texture* override_texture = r->texture_override();
        p.item.texture = override_texture ? override_texture : material->texture().get();
        p.item.model = r->transform().local_to_world();
        p.item.tint = r->tint();
        p.item.receive_shadows = r->m_receive_shadows;
        p.item.double_sided = r->double_sided();
        // A negative determinant means the placement flips the triangles' winding. A scale of (-1,
        // 1, 1) does so; (-1, -1, 1) is merely a rotation and does not.
        p.item.mirrored = glm::determinant(glm::mat3(p.item.model)) < 0.0f;
        p.item.sorting_order = r->m_sorting_order;
        p.item.id = r->id();
        p.bounds = mesh->bounds().transformed(p.item.model);
        p.item.bounds = p.bounds;
        if (!finite(p.bounds.min) || !finite(p.bounds.max)) {
            // NaN would also break the depth sort's ordering; leave the object out.
            if (!r->m_warned) {
                r->m_warned = true;
                m_engine.log().warning("render: '" + r->game_object().name() +
                                       "' has a placement that is not finite; not drawn");
            }
            continue;
        }
        p.transparent = material->is_transparent();
        p.casts = r->m_cast_shadows && !p.transparent;
        // The comparison is exact, so the slightest movement sets the count back to 0. An object
        // counts as still after 30 matching frames in a row, and the count stops there instead of
        // growing. The stored values must be updated after this test.
        const bool same = r->m_last_mesh == mesh && r->m_last_revision == mesh->revision() &&
                          r->m_last_model == p.item.model;
        r->m_still_frames = same ? std::min(r->m_still_frames + 1, kStillFrames) : 0;
        r->m_last_mesh = mesh;
        r->m_last_revision = mesh->revision();
        r->m_last_model = p.item.model;
        p.item.still = r->m_still_frames >= kStillFrames;
        r->m_world_bounds = p.bounds;
        m_prepared.push_back(p);
    }
}

void RenderSystem::build_view(Camera& camera, ViewLists& lists, ViewData& view, const Light* light,
                              const QualityLevelSettings& quality) {
    const float aspect = static_cast<float>(m_width) / static_cast<float>(m_height);
    camera.m_aspect = aspect;
    view.view = camera.view_matrix();
    view.projection = camera.projection_matrix(aspect);
    view.view_projection = view.projection * view.view;
    view.camera_position = camera.transform().position();
    view.clear = camera.clear;
    view.background = camera.background;
    view.settings = &m_settings;

    const Vec3 forward = camera.transform().forward();
    const Frustum frustum(view.view_projection);
    lists.opaque.clear();
    lists.transparent.clear();
    lists.casters.clear();
    // Room for everything that could be in view, so that turning toward more of the scene than
    // ever before grows no list in a steady frame (only a scene with more renderers does).
    std::size_t transparent = 0, casts = 0;
    for (const Prepared& p : m_prepared) {
        transparent += p.transparent ? 1 : 0;
        casts += p.casts ? 1 : 0;
    }
    auto room = [](std::vector<DrawItem>& list, std::size_t n) {
        if (list.capacity() < n) list.reserve(n);
    };
    room(lists.opaque, m_prepared.size() - transparent);
    room(lists.transparent, transparent);
    room(lists.casters, casts);
    for (Prepared& p : m_prepared) {
        if (!frustum.intersects(p.bounds)) continue;
        p.renderer->m_visible = true;
        DrawItem item = p.item;
        item.distance = glm::dot(p.bounds.center() - view.camera_position, forward);
        // A ground (far wider than tall) lies under everything else: sorted by its centre it
        // would often come first and be shaded where the scene then covers it. After the rest
        // of the opaque scene only its uncovered pixels are shaded.
        const Vec3 extent = p.bounds.max - p.bounds.min;
        const float wide = std::max(extent.x, extent.z);
        if (!p.transparent && wide >= m_system_settings.ground_width && extent.y < 0.25f * wide)
            item.distance += kGroundLast;
        (p.transparent ? lists.transparent : lists.opaque).push_back(item);
    }
    std::sort(lists.opaque.begin(), lists.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.id < b.id;
    });
    std::sort(lists.transparent.begin(), lists.transparent.end(),
              [](const DrawItem& a, const DrawItem& b) {
                  if (a.sorting_order != b.sorting_order) return a.sorting_order < b.sorting_order;
                  if (a.distance != b.distance) return a.distance > b.distance;
                  return a.id < b.id;
              });

    view.light = LightData{};
    if (light) {
        LightData& ld = view.light;
        ld.enabled = true;
        const Vec3 dir = light->transform().forward();
        ld.direction = glm::length(dir) > 1e-6f ? glm::normalize(dir) : Vec3(0.0f, -1.0f, 0.0f);
        ld.color = light->color;
        ld.intensity = std::isfinite(light->intensity) ? std::max(light->intensity, 0.0f) : 0.0f;
        ld.shadow_strength = std::isfinite(light->shadow_strength)
                                 ? std::clamp(light->shadow_strength, 0.0f, 1.0f)
                                 : 1.0f;
        const float reach =
            std::isfinite(m_settings.shadow_distance)
                ? std::min({m_settings.shadow_distance, quality.shadow_distance, camera.far_clip})
                : 0.0f;
        const float near = std::max(camera.near_clip, 0.001f);
        if (light->shadows && quality.shadow_resolution > 0 && reach > near) {
            ld.shadows = true;
            // A scene whose shadows reach less far than the quality level allows gets a map
            // as much smaller: its texels stay the size the quality level gives (the garage's
            // 30 m at quality 2 draws 1024 pixels a side instead of 2048).
            const float share = quality.shadow_distance > 0.0f
                                    ? std::min(reach / quality.shadow_distance, 1.0f)
                                    : 1.0f;
            const int scaled =
                static_cast<int>(
                    std::ceil(static_cast<float>(quality.shadow_resolution) * share / 256.0f)) *
                256;
            ld.shadow_resolution = std::clamp(scaled, 256, quality.shadow_resolution);
            ld.shadow_taps = quality.shadow_taps;
            // The smallest sphere around the slice of the view from near to `reach`. A sphere
            // keeps its size as the camera turns, which keeps shadow edges from crawling.
            const float tan_half =
                std::tan(std::clamp(camera.field_of_view, 1.0f, 179.0f) * kDegToRad * 0.5f);
            const float k_diag = tan_half * std::sqrt(1.0f + aspect * aspect);
            const float rn = near * k_diag, rf = reach * k_diag;
            float zc = (reach * reach + rf * rf - near * near - rn * rn) / (2.0f * (reach - near));
            zc = std::clamp(zc, near, reach);
            float radius = std::sqrt((reach - zc) * (reach - zc) + rf * rf);
            // The centre moves in steps of an eighth of the radius (the sphere grows to cover
            // the slice from anywhere in its step), so while the camera moves within a step
            // the map is the same and need not be drawn again (see render()).
            const float step = std::max(radius / 8.0f, 0.25f);
            radius = std::ceil((radius + step * 0.87f) * 4.0f) / 4.0f;
            const Vec3 centre = glm::round((view.camera_position + forward * zc) / step) * step;
            const Vec3 up = std::fabs(ld.direction.y) > 0.99f ? kForward : kUp;
            // Depth counts from a plane across the light that moves in steps of the radius, not
            // with the centre: while the plane stays, a step of the centre only shifts the map
            // by whole texels, and the backend scrolls its layer of still casters instead of
            // drawing it again. The depth range is a step longer to hold the sphere anywhere
            // in front of the plane.
            const float along = glm::dot(centre, ld.direction);
            const float plane = std::floor(along / radius) * radius;
            const Vec3 eye =
                centre - ld.direction * (radius + kShadowCasterReach + (along - plane));
            const Mat4 light_view = glm::lookAt(eye, centre, up);
            Mat4 light_proj = glm::ortho(-radius, radius, -radius, radius, 0.0f,
                                         3.0f * radius + kShadowCasterReach);
            // Snap the map to whole texels so moving the camera does not shimmer the edges.
            const Vec4 origin = light_proj * light_view * Vec4(0.0f, 0.0f, 0.0f, 1.0f);
            const float half_res = static_cast<float>(ld.shadow_resolution) * 0.5f;
            const Vec2 snapped = glm::round(Vec2(origin) * half_res) / half_res;
            light_proj =
                glm::translate(Mat4(1.0f), Vec3(snapped - Vec2(origin), 0.0f)) * light_proj;
            ld.shadow_view_projection = light_proj * light_view;
            ld.shadow_center = centre;
            ld.shadow_radius = radius;

            const Frustum shadow_frustum(ld.shadow_view_projection);
            for (const Prepared& p : m_prepared)
                if (p.casts && shadow_frustum.intersects(p.bounds)) lists.casters.push_back(p.item);
            Hasher h;
            h.value(ld.shadow_view_projection);
            h.value(ld.shadow_resolution);
            for (const DrawItem& c : lists.casters) {
                if (c.still) continue;
                h.value(c.mesh);
                h.value(c.mesh->revision());
                h.value(c.model);
            }
            // The still casters' layer holds while the light's frame (all but where the map
            // lies across it) and every still caster of the scene stay: those the map moves
            // onto later are drawn into it then.
            Hasher still;
            still.value(ld.direction);
            still.value(radius);
            still.value(plane);
            still.value(ld.shadow_resolution);
            for (const Prepared& p : m_prepared) {
                if (!p.casts || !p.item.still) continue;
                still.value(p.item.mesh);
                still.value(p.item.mesh->revision());
                still.value(p.item.model);
            }
            h.value(still.h);
            lists.shadow_hash = h.h;
            ld.still_casters_hash = still.h;
        }
    }

    view.opaque = lists.opaque;
    view.transparent = lists.transparent;
    view.shadow_casters = lists.casters;
}

void RenderSystem::render() {
    const int level = std::clamp(m_engine.quality_level(), kQualityLowest, kQualityHighest);
    QualityLevelSettings quality =
        sanitized(m_system_settings.quality[static_cast<std::size_t>(level)]);
    const float level_render_scale = quality.render_scale;
    // Left alone, a scene may draw its 3D views at a lower scale (the UI stays sharp).
    if (m_idle && m_settings.idle_render_scale > 0.0f &&
        std::isfinite(m_settings.idle_render_scale))
        quality.render_scale =
            std::min(quality.render_scale, std::clamp(m_settings.idle_render_scale, 0.25f, 1.0f));

    prepare_renderers();

    m_sorted_cameras.clear();
    for (Camera* c : m_cameras) {
        if (!c->is_active_and_enabled()) continue;
        const Quat q = c->transform().rotation();
        if (!finite(c->transform().position()) || !finite(Vec3(q.x, q.y, q.z)) ||
            !std::isfinite(q.w)) {
            if (!m_warned_camera) {
                m_warned_camera = true;
                m_engine.log().warning("render: camera '" + c->game_object().name() +
                                       "' has a placement that is not finite; not drawn");
            }
            continue;
        }
        m_sorted_cameras.push_back(c);
    }
    std::sort(m_sorted_cameras.begin(), m_sorted_cameras.end(), [](Camera* a, Camera* b) {
        return a->depth != b->depth ? a->depth < b->depth : a->id() < b->id();
    });
    if (m_view_lists.size() < m_sorted_cameras.size()) m_view_lists.resize(m_sorted_cameras.size());
    if (m_views.size() < m_sorted_cameras.size()) m_views.resize(m_sorted_cameras.size());

    const Light* light = main_light();
    m_view_count = m_sorted_cameras.size();
    for (std::size_t i = 0; i < m_view_count; ++i)
        build_view(*m_sorted_cameras[i], m_view_lists[i], m_views[i], light, quality);
    // The backend keeps one shadow map: with a single shadowed view whose map would come out
    // as last time (same light placement, same casters where they were), it is not drawn again.
    ViewData* shadowed = nullptr;
    int shadowed_views = 0;
    for (std::size_t i = 0; i < m_view_count; ++i)
        if (m_views[i].light.shadows) {
            shadowed = &m_views[i];
            ++shadowed_views;
        }
    if (shadowed_views == 1) {
        const std::uint64_t h =
            m_view_lists[static_cast<std::size_t>(shadowed - m_views.data())].shadow_hash;
        shadowed->light.reuse_shadow_map = m_shadow_map_valid && h == m_shadow_hash;
        m_shadow_hash = h;
        m_shadow_map_valid = true;
    } else {
        m_shadow_map_valid = false;
    }

    // Sources may submit (and so grow the overlay list): call them before taking the span.
    m_rendering = true;
    for (std::size_t i = 0; i < m_overlay_sources.size(); ++i)
        m_overlay_sources[i].second(*this);
    m_rendering = false;

    const std::uint64_t scene_hash = hash_scene();
    const std::uint64_t camera_hash = hash_cameras();
    if (m_force_draw || scene_hash != m_scene_hash)
        m_last_change = FrameChange::Scene;
    else if (camera_hash != m_camera_hash)
        m_last_change = FrameChange::CamerasOnly;
    else
        m_last_change = FrameChange::Nothing;
    m_force_draw = false;
    m_scene_hash = scene_hash;
    m_camera_hash = camera_hash;

    if (m_last_change != FrameChange::Nothing) {
        FrameData frame;
        frame.width = m_width;
        frame.height = m_height;
        frame.quality = quality;
        frame.level_render_scale = level_render_scale;
        frame.views = {m_views.data(), m_view_count};
        frame.overlays = {m_overlays.data(), m_overlay_count};
        // The next few meshes out of sight, in turn through the scene.
        m_prefetch.clear();
        m_prefetch_textures.clear();
        std::erase_if(m_ahead_textures, [](const auto& t) { return t.expired(); });
        for (const auto& t : m_ahead_textures) {
            m_prefetch.push_back(nullptr);
            m_prefetch_textures.push_back(t.lock().get()); // the scene holds it past the frame
        }
        for (std::size_t n = 0; n < m_prepared.size() && m_prefetch.size() < kPrefetchOffer; ++n) {
            if (m_prefetch_cursor >= m_prepared.size()) m_prefetch_cursor = 0;
            const Prepared& p = m_prepared[m_prefetch_cursor++];
            if (p.renderer->m_visible) continue;
            m_prefetch.push_back(p.item.mesh);
            m_prefetch_textures.push_back(p.item.texture);
        }
        frame.prefetch = {m_prefetch.data(), m_prefetch.size()};
        frame.prefetch_textures = {m_prefetch_textures.data(), m_prefetch_textures.size()};
        frame.quality_level = level;
        if (m_warm_up_microseconds >= 0 && m_warmed_level != level) {
            frame.warm_up = warm_up_states(level);
            frame.warm_up_microseconds = m_warm_up_microseconds;
        }
        m_backend->render_frame(frame);
        if (frame.warm_up_microseconds >= 0 && m_backend->stats().warm_up_left == 0)
            m_warmed_level = level;
    } else {
        ++m_skipped_frames;
    }
    m_warm_up_microseconds = -1; // asked again by the frames that want it

    m_stats = RenderStats{};
    m_stats.quality_level = level;
    m_stats.renderers = static_cast<int>(m_prepared.size());
    for (const Prepared& p : m_prepared)
        if (p.renderer->m_visible) ++m_stats.visible;
    m_stats.culled = m_stats.renderers - m_stats.visible;
    m_stats.views = static_cast<int>(m_view_count);
    for (std::size_t i = 0; i < m_view_count; ++i) {
        m_stats.opaque += static_cast<int>(m_views[i].opaque.size());
        m_stats.transparent += static_cast<int>(m_views[i].transparent.size());
        m_stats.shadow_casters += static_cast<int>(m_views[i].shadow_casters.size());
    }
    m_stats.overlay_lists = static_cast<int>(m_overlay_count);
    for (std::size_t i = 0; i < m_overlay_count; ++i)
        m_stats.overlay_commands += static_cast<int>(m_overlays[i].commands.size());
    m_overlay_count = 0;
}

} // namespace siren

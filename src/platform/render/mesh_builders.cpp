#include "platform/render/mesh_builders.h"

#include <algorithm>
#include <cmath>

namespace siren {

namespace {

constexpr float kMinSize = 0.0001f;

/// Collects vertices and triangles; faces are given clockwise as seen from the front.
struct Builder {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<std::uint32_t> indices;

    std::uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return static_cast<std::uint32_t>(positions.size() - 1);
    }
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        indices.insert(indices.end(), {a, b, c});
    }
    /// Corners bottom-left, top-left, top-right, bottom-right as seen from the front.
    void quad(std::uint32_t bl, std::uint32_t tl, std::uint32_t tr, std::uint32_t br) {
        triangle(bl, tl, tr);
        triangle(bl, tr, br);
    }
    void flat_quad(Vec3 bl, Vec3 tl, Vec3 tr, Vec3 br, Vec3 n) {
        const std::uint32_t a = vertex(bl, n, {0, 0}), b = vertex(tl, n, {0, 1}),
                            c = vertex(tr, n, {1, 1}), d = vertex(br, n, {1, 0});
        quad(a, b, c, d);
    }
    std::shared_ptr<Mesh> finish(const char* name) {
        // The mesh keeps these for the whole scene (a level's thousands of boxes): no growth
        // room.
        positions.shrink_to_fit();
        normals.shrink_to_fit();
        uvs.shrink_to_fit();
        indices.shrink_to_fit();
        auto mesh = Mesh::create(name);
        mesh->set_positions(std::move(positions));
        mesh->set_normals(std::move(normals));
        mesh->set_uvs(std::move(uvs));
        mesh->set_indices(std::move(indices));
        return mesh;
    }
};

/// The six faces of an axis-aligned box: outward normal and the direction that is "up" when
/// the face is seen from the front. Right is then cross(up, -normal) in our left-handed axes.
struct Face {
    Vec3 normal;
    Vec3 up;
};
const Face kBoxFaces[6] = {
    {{0, 0, -1}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 1, 0}},
    {{1, 0, 0}, {0, 1, 0}},  {{0, 1, 0}, {0, 0, 1}}, {{0, -1, 0}, {0, 0, 1}},
};

Vec3 face_right(const Face& f) {
    return glm::cross(f.up, -f.normal);
}

Vec3 sanitize_size(Vec3 size) {
    for (int i = 0; i < 3; ++i)
        if (!(size[i] >= kMinSize)) size[i] = kMinSize; // also catches NaN
    return size;
}

float sanitize(float v, float lo) {
    return v >= lo ? v : lo;
}

/// Coordinates along one axis of a rounded box face: a rounded band, the flat middle, a band.
void rounded_coords(float half, float radius, int segments, std::vector<float>& out) {
    out.clear();
    for (int i = 0; i <= segments; ++i)
        out.push_back(-half + radius * static_cast<float>(i) / static_cast<float>(segments));
    for (int i = 0; i <= segments; ++i) {
        const float v =
            half - radius + radius * static_cast<float>(i) / static_cast<float>(segments);
        if (v > out.back() + 1e-6f) out.push_back(v);
    }
}

/// Maps a point of a cylinder built around +Y onto `axis`, by a cyclic swap of coordinates (a
/// rotation, so the winding stays front-facing).
Vec3 onto_axis(Vec3 p, Axis axis) {
    switch (axis) {
    case Axis::X:
        return {p.y, p.z, p.x};
    case Axis::Z:
        return {p.z, p.x, p.y};
    case Axis::Y:
        break;
    }
    return p;
}

} // namespace

std::shared_ptr<Mesh> make_box(Vec3 size) {
    const Vec3 h = sanitize_size(size) * 0.5f;
    Builder b;
    for (const Face& f : kBoxFaces) {
        const Vec3 c = f.normal * h, r = face_right(f) * h, u = f.up * h;
        b.flat_quad(c - r - u, c - r + u, c + r + u, c + r - u, f.normal);
    }
    return b.finish("Box");
}

std::shared_ptr<Mesh> make_rounded_box(Vec3 size, float radius, int segments) {
    const Vec3 h = sanitize_size(size) * 0.5f;
    const float max_radius = std::min({h.x, h.y, h.z});
    if (!(radius > 0.0f)) radius = 0.0f;
    radius = std::min(radius, max_radius);
    if (radius <= 1e-5f) return make_box(size);
    segments = std::clamp(segments, 1, 16);

    Builder b;
    std::vector<float> cr, cu;
    const Vec3 inner = h - Vec3(radius);
    for (const Face& f : kBoxFaces) {
        const Vec3 right = face_right(f);
        // Half sizes of the face along its right and up directions (axis-aligned unit vectors).
        const float hr = glm::dot(glm::abs(right), h), hu = glm::dot(glm::abs(f.up), h);
        rounded_coords(hr, radius, segments, cr);
        rounded_coords(hu, radius, segments, cu);
        const Vec3 c = f.normal * h;
        const std::uint32_t first = static_cast<std::uint32_t>(b.positions.size());
        for (float a : cu) {
            for (float r : cr) {
                const Vec3 p = c + right * r + f.up * a;
                const Vec3 core = glm::clamp(p, -inner, inner);
                const Vec3 d = p - core;
                const float len = glm::length(d);
                const Vec3 n = len > 1e-7f ? d / len : f.normal;
                b.vertex(core + n * radius, n, {(r + hr) / (2.0f * hr), (a + hu) / (2.0f * hu)});
            }
        }
        const std::uint32_t w = static_cast<std::uint32_t>(cr.size());
        for (std::uint32_t j = 0; j + 1 < cu.size(); ++j)
            for (std::uint32_t i = 0; i + 1 < w; ++i) {
                const std::uint32_t bl = first + j * w + i;
                b.quad(bl, bl + w, bl + w + 1, bl + 1);
            }
    }
    return b.finish("RoundedBox");
}

std::shared_ptr<Mesh> make_cylinder(float radius, float length, int segments, Axis axis) {
    radius = sanitize(radius, kMinSize);
    const float hl = sanitize(length, kMinSize) * 0.5f;
    segments = std::clamp(segments, 3, 128);
    Builder b;
    auto ring = [&](int i) {
        const float t = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        return Vec2(std::cos(t), std::sin(t));
    };
    // Side: angle grows to the right when seen from outside.
    const std::uint32_t side = static_cast<std::uint32_t>(b.positions.size());
    for (int i = 0; i <= segments; ++i) {
        const Vec2 d = ring(i);
        const Vec3 n = onto_axis({d.x, 0.0f, d.y}, axis);
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        b.vertex(onto_axis({d.x * radius, -hl, d.y * radius}, axis), n, {u, 0.0f});
        b.vertex(onto_axis({d.x * radius, hl, d.y * radius}, axis), n, {u, 1.0f});
    }
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(segments); ++i) {
        const std::uint32_t bl = side + 2 * i;
        b.quad(bl, bl + 1, bl + 3, bl + 2);
    }
    // Caps: seen from above, a growing angle turns counter-clockwise, so the top fan runs
    // backwards and the bottom fan forwards.
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap == 0 ? hl : -hl;
        const Vec3 n = onto_axis({0.0f, cap == 0 ? 1.0f : -1.0f, 0.0f}, axis);
        const std::uint32_t centre = b.vertex(onto_axis({0.0f, y, 0.0f}, axis), n, {0.5f, 0.5f});
        for (int i = 0; i < segments; ++i) {
            const Vec2 d = ring(i);
            b.vertex(onto_axis({d.x * radius, y, d.y * radius}, axis), n,
                     {0.5f + 0.5f * d.x, 0.5f + 0.5f * d.y});
        }
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(segments); ++i) {
            const std::uint32_t a = centre + 1 + i;
            const std::uint32_t next = centre + 1 + (i + 1) % static_cast<std::uint32_t>(segments);
            if (cap == 0)
                b.triangle(centre, next, a);
            else
                b.triangle(centre, a, next);
        }
    }
    return b.finish("Cylinder");
}

std::shared_ptr<Mesh> make_wedge(Vec3 size) {
    const Vec3 h = sanitize_size(size) * 0.5f;
    Builder b;
    // Bottom and back: box faces.
    for (const Face& f : {kBoxFaces[5], kBoxFaces[1]}) {
        const Vec3 c = f.normal * h, r = face_right(f) * h, u = f.up * h;
        b.flat_quad(c - r - u, c - r + u, c + r + u, c + r - u, f.normal);
    }
    // The slope, seen from the front and above: up runs along the incline.
    const Vec3 slope_n = glm::normalize(Vec3(0.0f, 2.0f * h.z, -2.0f * h.y));
    b.flat_quad({-h.x, -h.y, -h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, -h.y, -h.z}, slope_n);
    // The two triangular sides.
    for (float sx : {1.0f, -1.0f}) {
        const Vec3 n{sx, 0.0f, 0.0f};
        const std::uint32_t a = b.vertex({sx * h.x, -h.y, -h.z}, n, {0, 0});
        const std::uint32_t top = b.vertex({sx * h.x, h.y, h.z}, n, {1, 1});
        const std::uint32_t back = b.vertex({sx * h.x, -h.y, h.z}, n, {1, 0});
        if (sx > 0.0f)
            b.triangle(a, top, back);
        else
            b.triangle(a, back, top);
    }
    return b.finish("Wedge");
}

std::shared_ptr<Mesh> make_plane(Vec2 size, int segments, float uv_tiling) {
    const float sx = sanitize(size.x, kMinSize), sz = sanitize(size.y, kMinSize);
    segments = std::clamp(segments, 1, 256);
    if (!std::isfinite(uv_tiling)) uv_tiling = 1.0f;
    Builder b;
    const std::uint32_t w = static_cast<std::uint32_t>(segments) + 1;
    for (std::uint32_t j = 0; j < w; ++j)
        for (std::uint32_t i = 0; i < w; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(segments);
            const float v = static_cast<float>(j) / static_cast<float>(segments);
            b.vertex({(u - 0.5f) * sx, 0.0f, (v - 0.5f) * sz}, kUp, {u * uv_tiling, v * uv_tiling});
        }
    // Seen from above right is +X and up is +Z.
    for (std::uint32_t j = 0; j < w - 1; ++j)
        for (std::uint32_t i = 0; i < w - 1; ++i) {
            const std::uint32_t bl = j * w + i;
            b.quad(bl, bl + w, bl + w + 1, bl + 1);
        }
    return b.finish("Plane");
}

std::shared_ptr<Mesh> make_sphere(float radius, int segments, int rings) {
    radius = sanitize(radius, kMinSize);
    segments = std::clamp(segments, 3, 128);
    rings = std::clamp(rings, 2, 64);
    Builder b;
    const std::uint32_t w = static_cast<std::uint32_t>(segments) + 1;
    for (int j = 0; j <= rings; ++j) {
        const float lat = kPi * (static_cast<float>(j) / static_cast<float>(rings) - 0.5f);
        for (int i = 0; i <= segments; ++i) {
            const float lon = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
            const Vec3 n{std::cos(lat) * std::cos(lon), std::sin(lat),
                         std::cos(lat) * std::sin(lon)};
            b.vertex(n * radius, n,
                     {static_cast<float>(i) / static_cast<float>(segments),
                      static_cast<float>(j) / static_cast<float>(rings)});
        }
    }
    for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(rings); ++j)
        for (std::uint32_t i = 0; i < w - 1; ++i) {
            const std::uint32_t bl = j * w + i, tl = bl + w, tr = tl + 1, br = bl + 1;
            // At the poles one triangle of each quad has no area: leave it out.
            if (j + 1 < static_cast<std::uint32_t>(rings)) b.triangle(bl, tl, tr);
            if (j > 0) b.triangle(bl, tr, br);
        }
    return b.finish("Sphere");
}

std::shared_ptr<Mesh> make_mesh(std::span<const Vec3> positions,
                                std::span<const std::uint32_t> indices,
                                std::span<const Vec3> normals, std::span<const Vec2> uvs) {
    auto mesh = Mesh::create("Mesh");
    mesh->set_positions(positions);
    mesh->set_indices(indices);
    mesh->set_uvs(uvs);
    mesh->set_normals(normals);
    if (!mesh->is_valid()) return nullptr;
    if (normals.empty()) mesh->recalculate_normals();
    return mesh;
}

} // namespace siren

/*
 * Holds a map's ground as a grid of heights and turns it, with the roads and pads on it, into
 * meshes and colliders. Heights are filled first; laying a road then reads them, smooths them
 * along its path and presses the grid down under it, noting how far each nearby vertex is from the
 * road. The samples it returns are what the road builder draws, while the ground builder reads the
 * grid itself, so it has to run after the last road or rectangle is levelled.
 */
#include "content/maps/terrain.h"

#include "content/maps/mesh_batch.h"
#include "content/scene_kit.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collision_mesh.h"
#include "platform/physics/mesh_collider.h"
#include "platform/render/mesh_builders.h"
#include "platform/render/mesh_renderer.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace siren::roam {

namespace {

constexpr float kFar = std::numeric_limits<float>::max();
constexpr float kRoadSpacing = 4.0f;   // metres between road samples
constexpr float kRoadShoulder = 16.0f; // metres of levelled ground beside a road
constexpr float kRoadLift = 0.06f;     // the road surface above its levelled ground

// Eases from 0 to 1 with no slope at either end, so blends meet the untouched ground without a
// crease; 0.25 gives 0.156 and 0.5 gives 0.5. Inputs outside 0 to 1 are clamped.
float smooth01(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

std::uint32_t hash(std::int32_t x, std::int32_t z, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(z) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Takes the low 16 bits, so 0 gives -1 and 65535 gives 65535 / 32767.5 - 1 = 1.
float lattice(std::int32_t x, std::int32_t z, std::uint32_t seed) {
    return static_cast<float>(hash(x, z, seed) & 0xffffu) / 32767.5f - 1.0f;
}

Vec2 catmull_rom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

std::shared_ptr<CollisionMesh> collision_of(const Mesh& mesh) {
    auto c = std::make_shared<CollisionMesh>();
    c->set(mesh.positions(), mesh.indices());
    return c;
}

} // namespace

// A xorshift step. A state of 0 would stay 0 for good, so the seed must not lead to one. The 24
// bits taken fit a float exactly, so the result can be 0 but never 1, and callers may scale it to
// an index.
float ContentRandom::next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return static_cast<float>((m_state >> 40) & 0xffffffu) / 16777216.0f;
}

// Blends the four lattice values around the point, so the result stays within -1 to 1. The cell
// comes from floor, not from a plain cast, so -0.5 falls halfway across cell -1 and the noise runs
// on smoothly across 0.
float value_noise(float x, float z, std::uint32_t seed) {
    const float fx = std::floor(x), fz = std::floor(z);
    const auto ix = static_cast<std::int32_t>(fx), iz = static_cast<std::int32_t>(fz);
    const float tx = smooth01(x - fx), tz = smooth01(z - fz);
    const float a = lattice(ix, iz, seed), b = lattice(ix + 1, iz, seed);
    const float c = lattice(ix, iz + 1, seed), d = lattice(ix + 1, iz + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * tz;
}

// Adds layers of half the height and double the detail, each with its own seed. Dividing by the
// sum of the amplitudes, 1.75 for three layers, keeps the result within -1 to 1; octaves must
// therefore be at least 1.
float hills(float x, float z, float scale, std::uint32_t seed, int octaves) {
    float sum = 0.0f, amplitude = 1.0f, frequency = 1.0f / scale, norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * value_noise(x * frequency, z * frequency,
                                       seed + static_cast<std::uint32_t>(o) * 101u);
        norm += amplitude;
        amplitude *= 0.5f;
        frequency *= 2.0f;
    }
    return sum / norm;
}

// There is one vertex more than cells a side: 1280 m in 5 m cells gives 257.
Heightfield::Heightfield(float size, float cell)
    : m_size(size), m_cell(cell), m_n(static_cast<int>(std::lround(size / cell)) + 1) {
    m_h.assign(static_cast<std::size_t>(m_n * m_n), 0.0f);
    m_road_distance.assign(m_h.size(), kFar);
}

// Overwrites levelled ground as well but leaves the road distances alone, so it belongs before the
// first road.
void Heightfield::fill(const std::function<float(float, float)>& height) {
    for (int j = 0; j < m_n; ++j)
        for (int i = 0; i < m_n; ++i)
            at(i, j) = height(coord(i), coord(j));
}

// Follows the ground's triangles, so the result matches the mesh that build_ground makes.
// Positions off the map take the height at its edge; the 0.001 keeps i + 1 and j + 1 inside the
// grid.
float Heightfield::height(float x, float z) const {
    const float gx =
        std::clamp((x + m_size * 0.5f) / m_cell, 0.0f, static_cast<float>(m_n - 1) - 0.001f);
    const float gz =
        std::clamp((z + m_size * 0.5f) / m_cell, 0.0f, static_cast<float>(m_n - 1) - 0.001f);
    const int i = static_cast<int>(gx), j = static_cast<int>(gz);
    const float tx = gx - static_cast<float>(i), tz = gz - static_cast<float>(j);
    // The same split of each cell as the ground mesh: the diagonal from (i+1, j) to (i, j+1).
    if (tx + tz <= 1.0f)
        return at(i, j) + (at(i + 1, j) - at(i, j)) * tx + (at(i, j + 1) - at(i, j)) * tz;
    return at(i + 1, j + 1) + (at(i, j + 1) - at(i + 1, j + 1)) * (1.0f - tx) +
           (at(i + 1, j) - at(i + 1, j + 1)) * (1.0f - tz);
}

float Heightfield::road_distance(float x, float z) const {
    const int i =
        std::clamp(static_cast<int>(std::lround((x + m_size * 0.5f) / m_cell)), 0, m_n - 1);
    const int j =
        std::clamp(static_cast<int>(std::lround((z + m_size * 0.5f) / m_cell)), 0, m_n - 1);
    return m_road_distance[static_cast<std::size_t>(j * m_n + i)];
}

// Samples a curve through the points, averages the heights along it, then presses the grid down
// beneath it. The ground it reads includes what earlier roads and rectangles did, so the order of
// calls matters. With fewer than two points it returns no samples and leaves the grid alone.
RoadSamples Heightfield::lay_road(const RoadPath& road, float smoothing_metres) {
    RoadSamples out;
    out.width = road.width;
    out.closed = road.closed;
    out.centre_line = road.centre_line;
    const auto& p = road.points;
    const std::size_t n = p.size();
    if (n < 2) return out;
    // Lets the curve ask for neighbours past the ends: a closed road wraps, so -1 of 24 points is
    // 23, and an open one repeats its end point.
    auto point = [&](long i) {
        if (road.closed)
            return p[static_cast<std::size_t>((i % static_cast<long>(n) + static_cast<long>(n)) %
                                              static_cast<long>(n))];
        return p[static_cast<std::size_t>(std::clamp(i, 0L, static_cast<long>(n) - 1))];
    };
    const long segments = road.closed ? static_cast<long>(n) : static_cast<long>(n) - 1;
    // Given heights count only if there is one for each point; otherwise they are ignored and the
    // road follows the ground.
    const bool given = road.heights.size() == n;
    std::vector<Vec2> flat;
    std::vector<float> raw;
    for (long s = 0; s < segments; ++s) {
        const Vec2 a = point(s), b = point(s + 1);
        const int steps =
            std::max(1, static_cast<int>(std::ceil(glm::length(b - a) / kRoadSpacing)));
        // Stops short of t = 1, because the next segment starts with that very point; an open road
        // gets its last point after the loop. A 10 m segment takes 3 steps.
        for (int k = 0; k < steps; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(steps);
            // Samples are even in t, not in metres: on a long straight road of two points they lie
            // about 2 m apart at the ends and 5 m in the middle.
            flat.push_back(catmull_rom(point(s - 1), a, b, point(s + 2), t));
            if (given) {
                const auto ia = static_cast<std::size_t>(s),
                           ib = static_cast<std::size_t>((s + 1) % static_cast<long>(n));
                raw.push_back(road.heights[ia] + (road.heights[ib] - road.heights[ia]) * t);
            }
        }
    }
    if (!road.closed) {
        flat.push_back(p.back());
        if (given) raw.push_back(road.heights.back());
    }
    // Heights follow the ground (or the given heights), averaged along the road so that it
    // climbs smoothly.
    std::vector<float> smooth(flat.size());
    if (!given) {
        raw.resize(flat.size());
        for (std::size_t i = 0; i < flat.size(); ++i)
            raw[i] = height(flat[i].x, flat[i].y);
    }
    const long window = std::max(1L, static_cast<long>(smoothing_metres / kRoadSpacing));
    const long count = static_cast<long>(flat.size());
    // Averages the samples within the window on both sides, 21 of them for a window of 10. A
    // closed road wraps round; an open one has fewer near its ends, so the divisor is counted.
    for (long i = 0; i < count; ++i) {
        float sum = 0.0f;
        int used = 0;
        for (long k = -window; k <= window; ++k) {
            long idx = i + k;
            if (road.closed)
                idx = (idx % count + count) % count;
            else if (idx < 0 || idx >= count)
                continue;
            sum += raw[static_cast<std::size_t>(idx)];
            ++used;
        }
        smooth[static_cast<std::size_t>(i)] = sum / static_cast<float>(used);
    }
    for (std::size_t i = 0; i < flat.size(); ++i)
        out.points.push_back({flat[i].x, smooth[i], flat[i].y});

    // Level the ground: each vertex near the road takes the height of the nearest road point.
    const float half = road.width * 0.5f;
    const float reach = half + kRoadShoulder;
    // The nearest road point is found for all vertices before any height changes, since blending
    // once per segment would pull the same ground towards the road over and over.
    std::vector<float> best(m_h.size(), kFar), target(m_h.size(), 0.0f);
    const std::size_t seg_count = road.closed ? out.points.size() : out.points.size() - 1;
    for (std::size_t s = 0; s < seg_count; ++s) {
        const Vec3 a = out.points[s], b = out.points[(s + 1) % out.points.size()];
        const int i0 =
            std::max(0, static_cast<int>((std::min(a.x, b.x) - reach + m_size * 0.5f) / m_cell));
        const int i1 = std::min(
            m_n - 1, static_cast<int>((std::max(a.x, b.x) + reach + m_size * 0.5f) / m_cell) + 1);
        const int j0 =
            std::max(0, static_cast<int>((std::min(a.z, b.z) - reach + m_size * 0.5f) / m_cell));
        const int j1 = std::min(
            m_n - 1, static_cast<int>((std::max(a.z, b.z) + reach + m_size * 0.5f) / m_cell) + 1);
        const Vec2 ab{b.x - a.x, b.z - a.z};
        const float len2 = std::max(1e-6f, glm::dot(ab, ab));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const Vec2 ap{coord(i) - a.x, coord(j) - a.z};
                const float t = std::clamp(glm::dot(ap, ab) / len2, 0.0f, 1.0f);
                const float d = glm::length(ap - ab * t);
                const auto v = static_cast<std::size_t>(j * m_n + i);
                if (d < best[v]) {
                    best[v] = d;
                    target[v] = a.y + (b.y - a.y) * t;
                }
            }
    }
    for (std::size_t v = 0; v < m_h.size(); ++v) {
        if (best[v] >= reach) continue;
        m_road_distance[v] = std::min(m_road_distance[v], best[v]);
        // Under the road the ground sits a little below the surface (the road's own collider
        // carries the car); beside it the ground blends back into the hills.
        const float under = target[v] - 0.12f;
        // Flat to 1 m past the edge, then blended: for a 14 m street the weight is 1 at 8 m, one
        // half at 15.5 m and 0 at 23 m, where the ground is left as it was.
        if (best[v] <= half + 1.0f)
            m_h[v] = under;
        else
            m_h[v] = m_h[v] + (under - m_h[v]) *
                                  smooth01(1.0f - (best[v] - half - 1.0f) / (kRoadShoulder - 1.0f));
    }
    return out;
}

// Inside the rectangle d is 0, so the recorded road distance becomes 0 and ground colours see it
// as road. The shoulder must be positive: with 0 even the inside is skipped.
void Heightfield::level_rect(Vec2 centre, Vec2 size, float height, float shoulder) {
    for (int j = 0; j < m_n; ++j)
        for (int i = 0; i < m_n; ++i) {
            const float dx = std::max(0.0f, std::abs(coord(i) - centre.x) - size.x * 0.5f);
            const float dz = std::max(0.0f, std::abs(coord(j) - centre.y) - size.y * 0.5f);
            const float d = std::sqrt(dx * dx + dz * dz);
            if (d >= shoulder) continue;
            const auto v = static_cast<std::size_t>(j * m_n + i);
            m_road_distance[v] = std::min(m_road_distance[v], d);
            const float under = height - 0.12f;
            m_h[v] = d <= 0.0f ? under : m_h[v] + (under - m_h[v]) * smooth01(1.0f - d / shoulder);
        }
}

// Cuts the field into square chunks, smaller at the far edges when the cells do not divide evenly.
// An empty hidden function means that every cell is drawn.
void build_ground(Engine& e, Transform& parent, const Heightfield& field,
                  const GroundColour& colour, int chunk_cells, const HiddenCell& hidden) {
    const int cells = field.vertices_per_side() - 1;
    const float cell = field.cell();
    auto material = kit::material(Color::white(), 0.08f);
    for (int cz = 0; cz < cells; cz += chunk_cells)
        for (int cx = 0; cx < cells; cx += chunk_cells) {
            const int nx = std::min(chunk_cells, cells - cx),
                      nz = std::min(chunk_cells, cells - cz);
            std::vector<Vec3> positions, normals;
            std::vector<Color> colours;
            std::vector<std::uint32_t> indices, drawn;
            for (int j = 0; j <= nz; ++j)
                for (int i = 0; i <= nx; ++i) {
                    const int gi = cx + i, gj = cz + j;
                    const Vec3 p{field.coord(gi), field.at(gi, gj), field.coord(gj)};
                    // Neighbours come from the field, not from the chunk, so both chunks at a
                    // border work out the same normal and no seam shows in the lighting.
                    const float hl = field.at(std::max(0, gi - 1), gj),
                                hr = field.at(std::min(cells, gi + 1), gj);
                    const float hd = field.at(gi, std::max(0, gj - 1)),
                                hu = field.at(gi, std::min(cells, gj + 1));
                    const Vec3 n = glm::normalize(Vec3{hl - hr, 2.0f * cell, hd - hu});
                    positions.push_back(p);
                    normals.push_back(n);
                    colours.push_back(colour(p, 1.0f - n.y, field.road_distance(p.x, p.z)));
                }
            const auto row = static_cast<std::uint32_t>(nx + 1);
            for (int j = 0; j < nz; ++j)
                for (int i = 0; i < nx; ++i) {
                    const std::uint32_t a =
                        static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
                    // Both triangles face up, and the diagonal from a + 1 to a + row is the split
                    // that height() assumes, so the two must change together.
                    const std::initializer_list<std::uint32_t> quad{a,     a + row, a + 1,
                                                                    a + 1, a + row, a + row + 1};
                    indices.insert(indices.end(), quad);
                    if (!hidden || !hidden(cx + i, cz + j)) drawn.insert(drawn.end(), quad);
                }
            auto mesh = make_mesh(positions, indices, normals);
            mesh->set_colors(colours);
            if (drawn.size() == indices.size()) {
                GameObject& chunk = kit::mesh_object(
                    e, {.parent = &parent, .name = "Ground", .mesh = mesh, .material = material});
                chunk.add<MeshCollider>().set_shared_mesh(collision_of(*mesh));
                continue;
            }
            // Some cells are hidden: the collider keeps the whole chunk, the drawing only
            // what can be seen (nothing, when every cell is under something).
            std::shared_ptr<Mesh> seen;
            if (!drawn.empty()) {
                seen = make_mesh(positions, drawn, normals);
                seen->set_colors(colours);
            }
            GameObject& chunk =
                seen
                    ? kit::mesh_object(
                          e,
                          {.parent = &parent, .name = "Ground", .mesh = seen, .material = material})
                    : e.create_object("Ground", &parent);
            chunk.add<MeshCollider>().set_shared_mesh(collision_of(*mesh));
        }
}

// Builds the ribbon in pieces that share the sample where they meet. It reads only the samples,
// not the field, so it may run before or after the ground is built.
void build_road(Engine& e, Transform& parent, const RoadSamples& road, Color asphalt) {
    const auto& p = road.points;
    if (p.size() < 2) return;
    const float half = road.width * 0.5f;
    auto surface = kit::material(asphalt, 0.2f);
    auto paint = kit::material({0.95f, 0.93f, 0.82f, 1.0f}, 0.2f);
    const std::size_t count = road.closed ? p.size() + 1 : p.size();
    auto at = [&](std::size_t i) { return p[i % p.size()]; };
    // The level unit vector across the road, from the samples before and after; a road running
    // along +z gives +x. Neighbouring quads use the same vector at their shared sample, so their
    // edges meet, also between pieces.
    auto side = [&](std::size_t i) {
        const Vec3 d = at(std::min(i + 1, count - 1)) - at(i > 0 ? i - 1 : 0);
        Vec2 dir{d.x, d.z};
        dir = glm::length(dir) > 1e-4f ? glm::normalize(dir) : Vec2{0.0f, 1.0f};
        return Vec3{dir.y, 0.0f, -dir.x};
    };
    constexpr std::size_t kPiece = 25; // samples per piece: about 100 m
    for (std::size_t start = 0; start + 1 < count; start += kPiece) {
        const std::size_t end = std::min(count - 1, start + kPiece);
        MeshBatch road_mesh, lines;
        for (std::size_t i = start; i < end; ++i) {
            const Vec3 lift{0.0f, kRoadLift, 0.0f};
            const Vec3 a = at(i) + lift, b = at(i + 1) + lift;
            const Vec3 ra = side(i), rb = side(i + 1);
            road_mesh.add_quad(a - ra * half, b - rb * half, a + ra * half, b + rb * half,
                               Color::white());
            // One quad in three gives dashes with gaps about twice as long; i counts along the
            // whole road, so the pattern runs on across pieces. The 3 cm lift keeps the paint from
            // flickering against the asphalt.
            if (road.centre_line && i % 3 == 0) {
                const Vec3 up{0.0f, 0.03f, 0.0f};
                lines.add_quad(a - ra * 0.14f + up, b - rb * 0.14f + up, a + ra * 0.14f + up,
                               b + rb * 0.14f + up, Color::white());
            }
            // Edge lines.
            for (float s : {-1.0f, 1.0f}) {
                const Vec3 up{0.0f, 0.03f, 0.0f};
                const Vec3 ea = a + ra * (s * (half - 0.5f)) + up,
                           eb = b + rb * (s * (half - 0.5f)) + up;
                lines.add_quad(ea - ra * 0.12f, eb - rb * 0.12f, ea + ra * 0.12f, eb + rb * 0.12f,
                               Color::white());
            }
        }
        auto mesh = road_mesh.build();
        GameObject& piece = kit::mesh_object(
            e, {.parent = &parent, .name = "Road", .mesh = mesh, .material = surface});
        piece.add<MeshCollider>().set_shared_mesh(collision_of(*mesh));
        if (auto line_mesh = lines.build()) {
            if (auto* r = kit::mesh_object(e, {.parent = &piece.transform(),
                                               .name = "Lines",
                                               .mesh = line_mesh,
                                               .material = paint})
                              .get<MeshRenderer>())
                r->set_cast_shadows(false);
        }
    }
}

// The top lies at height + 0.06, level with a road at the same height, and the rest of the 0.6 m
// box sinks into the ground. The bay lines are children of the pad, so their positions are
// relative to its centre.
void build_pad(Engine& e, Transform& parent, Vec2 centre, Vec2 size, float height, Color surface,
               bool bays) {
    constexpr float kThickness = 0.6f;
    GameObject& pad = kit::mesh_object(
        e, {.parent = &parent,
            .name = "Pad",
            .mesh = make_box({size.x, kThickness, size.y}),
            .material = kit::material(surface, 0.2f),
            .position = {centre.x, height + kRoadLift - kThickness * 0.5f, centre.y}});
    pad.add<BoxCollider>().set_size({size.x, kThickness, size.y});
    if (!bays) return;
    MeshBatch lines;
    const float top = kThickness * 0.5f + 0.02f;
    // Two rows, with a line every 3 m. A 98 m pad gets 31 lines a row; one less than 8 m wide gets
    // none, which the null check below covers.
    for (float z : {-size.y * 0.25f, size.y * 0.25f})
        for (float x = -size.x * 0.5f + 4.0f; x <= size.x * 0.5f - 4.0f; x += 3.0f)
            lines.add_box({x, top, z}, {0.15f, 0.02f, 5.0f}, Color::white());
    if (auto mesh = lines.build())
        kit::mesh_object(e, {.parent = &pad.transform(),
                             .name = "Bays",
                             .mesh = mesh,
                             .material = kit::material({0.95f, 0.95f, 0.9f, 1.0f})});
}

} // namespace siren::roam

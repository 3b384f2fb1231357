// What the OpenGL backend works out from a mesh before uploading it: flat or curved, and the
// split of long triangles (no edge left long, no crack, the same surface, the same winding).

#include "platform/render/gl_mesh_prep.h"
#include "platform/render/mesh_builders.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <tuple>

namespace siren::gl_backend {
namespace {

using Key = std::tuple<float, float, float>;

GpuVertex vertex(float x, float y, float z, std::uint8_t shade = 255) {
    GpuVertex v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.normal[1] = 1.0f;
    v.color[0] = v.color[1] = v.color[2] = shade;
    v.color[3] = 255;
    return v;
}

Vec3 pos(const GpuVertex& v) {
    return {v.position[0], v.position[1], v.position[2]};
}
Key key(const GpuVertex& v) {
    return {v.position[0], v.position[1], v.position[2]};
}

/// The mesh's triangles as the GPU would get them, from a Mesh.
void gpu_copy(const Mesh& mesh, std::vector<GpuVertex>& vertices,
              std::vector<std::uint32_t>& indices) {
    vertices.clear();
    for (std::size_t i = 0; i < mesh.positions().size(); ++i) {
        GpuVertex v = vertex(mesh.positions()[i].x, mesh.positions()[i].y, mesh.positions()[i].z);
        const Vec3 n = mesh.normals()[i];
        v.normal[0] = n.x;
        v.normal[1] = n.y;
        v.normal[2] = n.z;
        vertices.push_back(v);
    }
    indices.assign(mesh.indices().begin(), mesh.indices().end());
}

TEST(GlMeshPrep, BoxesAndPlanesAreFlatRoundShapesCurved) {
    std::vector<GpuVertex> v;
    std::vector<std::uint32_t> i;
    gpu_copy(*make_box({2.0f, 3.0f, 50.0f}), v, i);
    MeshShape shape = measure_shape(v, i);
    EXPECT_FALSE(shape.curved);
    EXPECT_NEAR(shape.longest_edge, std::sqrt(3.0f * 3.0f + 50.0f * 50.0f), 1e-3f);
    gpu_copy(*make_sphere(1.0f, 12, 8), v, i);
    EXPECT_TRUE(measure_shape(v, i).curved);
    gpu_copy(*make_cylinder(0.4f, 0.3f, 16), v, i);
    EXPECT_TRUE(measure_shape(v, i).curved);
    // Indices past the vertices are skipped, not read.
    i = {0, 1, 9999};
    EXPECT_FALSE(measure_shape(v, i).curved);
}

TEST(GlMeshPrep, LongTrianglesSplitShortWithoutCracksKeepingSurfaceAndWinding) {
    // Two quads that meet along a 100 m edge through copies of its ends (as a box's faces
    // do), and a small triangle that must stay as it is.
    std::vector<GpuVertex> v = {vertex(0, 0, 0, 0),  vertex(100, 0, 0, 200), vertex(100, 0, 100),
                                vertex(0, 0, 100),   vertex(100, 0, 0),      vertex(130, 0, 0),
                                vertex(130, 0, 100), vertex(100, 0, 100),    vertex(200, 0, 0),
                                vertex(201, 0, 0),   vertex(200, 0, 1)};
    std::vector<std::uint32_t> i = {0, 3, 2, 0, 2, 1, 4, 7, 6, 4, 6, 5, 8, 10, 9};
    auto area_and_up = [](const std::vector<GpuVertex>& vs, const std::vector<std::uint32_t>& is) {
        double area = 0.0;
        bool all_up = true;
        for (std::size_t t = 0; t < is.size(); t += 3) {
            const Vec3 n = glm::cross(pos(vs[is[t + 1]]) - pos(vs[is[t]]),
                                      pos(vs[is[t + 2]]) - pos(vs[is[t]]));
            area += 0.5 * static_cast<double>(glm::length(n));
            all_up = all_up && n.y > 0.0f;
        }
        return std::pair{area, all_up};
    };
    const auto [area_before, up_before] = area_and_up(v, i);
    ASSERT_TRUE(up_before);

    ASSERT_TRUE(split_long_edges(v, i, 20.0f, 100000));
    const auto [area_after, up_after] = area_and_up(v, i);
    EXPECT_NEAR(area_after, area_before, 1e-3 * area_before);
    EXPECT_TRUE(up_after) << "a triangle's winding flipped";
    EXPECT_FALSE(split_long_edges(v, i, 20.0f, 100000)) << "nothing left to split";
    std::map<std::pair<Key, Key>, int> edges; // by the positions of its ends, in winding order
    for (std::size_t t = 0; t < i.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            const GpuVertex& a = v[i[t + k]];
            const GpuVertex& b = v[i[t + (k + 1) % 3]];
            EXPECT_LE(glm::length(pos(a) - pos(b)), 20.0f);
            ++edges[{key(a), key(b)}];
        }
    // Every edge inside the surface is walked once each way: no corner of one triangle lies on
    // the side of another (a crack the rasteriser could leave open).
    for (const auto& [edge, count] : edges) {
        const auto& [a, b] = edge;
        const auto [ax, ay, az] = a;
        const auto [bx, by, bz] = b;
        const bool border = ax >= 200.0f || (az == bz && (az == 0.0f || az == 100.0f)) ||
                            (ax == bx && (ax == 0.0f || ax == 130.0f));
        EXPECT_EQ(count, 1);
        if (!border) {
            EXPECT_TRUE(edges.count({b, a}) == 1) << "an edge with no neighbour inside";
        }
    }
    // The small triangle is untouched; a new vertex is halfway in its attributes too.
    EXPECT_EQ(std::count(i.begin(), i.end(), 8u), 1);
    bool found_middle = false;
    for (const GpuVertex& g : v)
        if (g.position[0] == 50.0f && g.position[2] == 0.0f) {
            found_middle = true;
            EXPECT_EQ(g.color[0], 100);
        }
    EXPECT_TRUE(found_middle);
}

// The backend keeps one scratch for every mesh it uploads: whatever came before (a bigger mesh,
// one left as it came at the vertex limit), a split gives what a fresh scratch gives.
TEST(GlMeshPrep, AReusedScratchSplitsAsAFreshOne) {
    auto strip = [](int quads, float length) {
        std::vector<GpuVertex> v;
        std::vector<std::uint32_t> i;
        for (int q = 0; q <= quads; ++q) {
            v.push_back(vertex(static_cast<float>(q) * length, 0, 0));
            v.push_back(vertex(static_cast<float>(q) * length, 0, length));
        }
        for (std::uint32_t q = 0; q < static_cast<std::uint32_t>(quads); ++q) {
            const std::uint32_t a = 2 * q;
            i.insert(i.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
        }
        return std::pair{v, i};
    };
    struct Case {
        int quads;
        float length, max_edge;
        std::size_t max_vertices;
    };
    const Case cases[] = {{40, 100.0f, 10.0f, 100000},
                          {1, 100.0f, 30.0f, 100000},
                          {8, 100.0f, 1.0f, 200},
                          {3, 60.0f, 25.0f, 100000},
                          {2, 5.0f, 25.0f, 100000}};
    SplitScratch scratch;
    for (const Case& c : cases) {
        auto [v, i] = strip(c.quads, c.length);
        auto [fresh_v, fresh_i] = strip(c.quads, c.length);
        const bool split = split_long_edges(v, i, c.max_edge, c.max_vertices, scratch);
        EXPECT_EQ(split, split_long_edges(fresh_v, fresh_i, c.max_edge, c.max_vertices))
            << c.quads << " quads";
        EXPECT_EQ(i, fresh_i) << c.quads << " quads";
        ASSERT_EQ(v.size(), fresh_v.size()) << c.quads << " quads";
        for (std::size_t k = 0; k < v.size(); ++k)
            EXPECT_EQ(key(v[k]), key(fresh_v[k]));
    }
}

TEST(GlMeshPrep, AMeshThatWouldPassTheVertexLimitIsLeftAsItCame) {
    std::vector<GpuVertex> v = {vertex(0, 0, 0), vertex(0, 0, 1000), vertex(1000, 0, 0)};
    std::vector<std::uint32_t> i = {0, 1, 2};
    EXPECT_FALSE(split_long_edges(v, i, 1.0f, 500));
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(i, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_TRUE(split_long_edges(v, i, 300.0f, 500));
    EXPECT_LE(measure_shape(v, i).longest_edge, 300.0f);
}

} // namespace
} // namespace siren::gl_backend

/*
 * Tests the mesh builders and the Mesh they return. One parameterised test runs every builder case
 * through the same checks of bounds, normals, winding and, for closed solids, volume against a
 * formula. The single tests after it cover the wedge's direction, make_mesh and its refusals,
 * revisions and bounds after changes, and transformed boxes. The last one follows the life token,
 * which tells an observer that a mesh is gone.
 */
#include "platform/render/mesh_builders.h"
#include "support/expect_near.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace siren {
namespace {

using testkit::expect_near;

/// Signed volume by the divergence theorem: positive when every face points outward, smaller
/// by twice a face's share when that face is flipped, so it catches winding mistakes.
float signed_volume(const Mesh& m) {
    // Each triangle spans a tetrahedron with the origin, whose signed volume is a sixth of the
    // triple product; the division is done once at the end. The sum is kept in double because
    // terms of both signs cancel. It means a volume only if the mesh is closed.
    double v = 0.0;
    const auto& p = m.positions();
    const auto& idx = m.indices();
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3)
        v += static_cast<double>(glm::dot(p[idx[t]], glm::cross(p[idx[t + 1]], p[idx[t + 2]])));
    return static_cast<float>(v / 6.0);
}

// One row of the table below. The mesh is built by a function so that it is made inside the
// running test and not while the table is set up.
struct BuilderCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::function<std::shared_ptr<Mesh>()> build;
    // Expected size of the bounds; the test also wants them centred on the origin.
    Vec3 size;
    float volume;     // of the closed solid; 0 for open meshes
    float volume_tol; // relative
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const BuilderCase& c, std::ostream* os) {
    *os << c.name;
}

class MeshBuilders : public ::testing::TestWithParam<BuilderCase> {};

TEST_P(MeshBuilders, BoundsNormalsAndWindingAreConsistent) {
    const BuilderCase& c = GetParam();
    auto mesh = c.build();
    ASSERT_TRUE(mesh);
    ASSERT_TRUE(mesh->is_valid());
    // An empty mesh also passes is_valid(), and the loops below would then check nothing.
    ASSERT_GT(mesh->triangle_count(), 0u);
    expect_near(mesh->bounds().size(), c.size, 1e-3f);
    expect_near(mesh->bounds().center(), Vec3(0.0f), 1e-3f);

    // The sizes must match before the winding loop, which uses one index for both positions and
    // normals.
    ASSERT_EQ(mesh->normals().size(), mesh->vertex_count());
    for (const Vec3& n : mesh->normals())
        ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f);
    // Clockwise from the front: cross(b - a, c - a) points the way the vertex normals do.
    const auto& p = mesh->positions();
    const auto& n = mesh->normals();
    const auto& idx = mesh->indices();
    for (std::size_t t = 0; t < idx.size(); t += 3) {
        const Vec3 face = glm::cross(p[idx[t + 1]] - p[idx[t]], p[idx[t + 2]] - p[idx[t]]);
        ASSERT_GT(glm::length(face), 0.0f) << "degenerate triangle " << t / 3;
        // On round shapes the corner normals differ from the face's own, so only the side is
        // compared: the dot product with their sum is positive, and turns negative when two
        // corners are swapped.
        const Vec3 vn = n[idx[t]] + n[idx[t + 1]] + n[idx[t + 2]];
        ASSERT_GT(glm::dot(face, vn), 0.0f) << "triangle " << t / 3 << " is wound backwards";
    }
    // Zero marks cases without a volume to compare, such as the open plane. The tolerance is
    // relative, so it is scaled by the volume.
    if (c.volume > 0.0f) {
        EXPECT_NEAR(signed_volume(*mesh), c.volume, c.volume * c.volume_tol);
    }
}

/// Core box, slabs on the six faces, quarter cylinders on the twelve edges, eighth spheres on
/// the corners.
float rounded_box_volume(Vec3 size, float r) {
    // The twelve quarter cylinders make one full cylinder per axis and the eight corners one
    // sphere. For size {2, 1, 3} and r = 0.3 the core is {1.4, 0.4, 2.4}, and the parts 1.344 +
    // 2.928 + 1.188 + 0.113 give about 5.57, against 6 for the sharp box. Needs 2r no larger than
    // the shortest side.
    const Vec3 c = size - Vec3(2.0f * r);
    return c.x * c.y * c.z + 2.0f * r * (c.x * c.y + c.y * c.z + c.x * c.z) +
           kPi * r * r * (c.x + c.y + c.z) + 4.0f / 3.0f * kPi * r * r * r;
}

// Must equal the side count passed to make_cylinder in the table. With 24 sides the factor is
// about 3.106 instead of pi, a difference of about 1.1 percent, so the 1e-3 tolerance would fail
// against a true circle.
constexpr float kCylinderSides = 24.0f;
// A regular polygon of n sides inscribed in a circle of radius r has area n/2 r^2 sin(2 pi / n).
const float kPolygonFactor = 0.5f * kCylinderSides * std::sin(2.0f * kPi / kCylinderSides);

// Curved shapes made of flat facets fall short of the ideal solid, hence 1 percent for the rounded
// box and 3 percent for the sphere. The closing lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    All, MeshBuilders,
    ::testing::Values(BuilderCase{"Box",
                                  [] {
                                      return make_box({2, 1, 3});
                                  },
                                  {2, 1, 3},
                                  6.0f,
                                  1e-4f},
                      BuilderCase{"RoundedBox",
                                  [] {
                                      return make_rounded_box({2, 1, 3}, 0.3f, 4);
                                  },
                                  {2, 1, 3},
                                  rounded_box_volume({2, 1, 3}, 0.3f),
                                  0.01f},
                      BuilderCase{"CylinderX",
                                  [] { return make_cylinder(0.5f, 2.0f, 24, Axis::X); },
                                  {2, 1, 1},
                                  kPolygonFactor * 0.25f * 2.0f,
                                  1e-3f},
                      BuilderCase{"CylinderY",
                                  [] { return make_cylinder(0.5f, 2.0f, 24, Axis::Y); },
                                  {1, 2, 1},
                                  kPolygonFactor * 0.25f * 2.0f,
                                  1e-3f},
                      BuilderCase{"CylinderZ",
                                  [] { return make_cylinder(0.5f, 2.0f, 24, Axis::Z); },
                                  {1, 1, 2},
                                  kPolygonFactor * 0.25f * 2.0f,
                                  1e-3f},
                      BuilderCase{"Wedge",
                                  [] {
                                      // Half of the box around it: 2 * 1 * 4 / 2 = 4.
                                      return make_wedge({2, 1, 4});
                                  },
                                  {2, 1, 4},
                                  4.0f,
                                  1e-4f},
                      BuilderCase{"Plane",
                                  [] {
                                      return make_plane({10, 20}, 4);
                                  },
                                  {10, 0, 20},
                                  0.0f,
                                  0.0f},
                      BuilderCase{"Sphere",
                                  [] { return make_sphere(1.5f, 24, 12); },
                                  {3, 3, 3},
                                  4.0f / 3.0f * kPi * 3.375f,
                                  0.03f},
                      BuilderCase{"BadSizesAreClamped",
                                  [] {
                                      // A negative, a NaN and a zero edge must each become 0.0001.
                                      // The bounds check allows 1e-3, so it is the test for
                                      // degenerate triangles that shows no edge collapsed to zero.
                                      return make_box({-1.0f, NAN, 0.0f});
                                  },
                                  {0.0001f, 0.0001f, 0.0001f},
                                  0.0f,
                                  0.0f}),
    [](const ::testing::TestParamInfo<BuilderCase>& p) { return std::string(p.param.name); });

TEST(Mesh, WedgeRisesAlongForward) {
    auto m = make_wedge({2, 1, 4});
    // The top edge is at the back (+Z); the front edge lies on the ground.
    float front_top = -1e9f, back_top = -1e9f;
    // The wedge spans z from -2 to 2, so the 1.99 limits pick just the vertices of its two ends.
    // If an end had none, its maximum would stay at -1e9 and fail the check.
    for (const Vec3& p : m->positions()) {
        if (p.z < -1.99f) front_top = std::max(front_top, p.y);
        if (p.z > 1.99f) back_top = std::max(back_top, p.y);
    }
    EXPECT_NEAR(front_top, -0.5f, 1e-5f);
    EXPECT_NEAR(back_top, 0.5f, 1e-5f);
}

TEST(Mesh, FromVertexDataComputesNormalsAndRejectsBadIndices) {
    const Vec3 pos[3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}; // clockwise seen from -Z
    const std::uint32_t good[3] = {0, 1, 2};
    auto m = make_mesh(pos, good);
    ASSERT_TRUE(m);
    // No normals were passed, so they come from the winding: cross((0,1,0), (1,0,0)) is (0,0,-1),
    // facing the viewer at -Z.
    for (const Vec3& n : m->normals())
        expect_near(n, {0, 0, -1});

    // Index 3 is one past the last of three vertices. This, an index count that is no multiple of
    // three, and normals that do not match the positions in number must all give null and not a
    // partly built mesh.
    const std::uint32_t out_of_range[3] = {0, 1, 3};
    EXPECT_EQ(make_mesh(pos, out_of_range), nullptr);
    const std::uint32_t not_triangles[2] = {0, 1};
    EXPECT_EQ(make_mesh(pos, not_triangles), nullptr);
    const Vec3 two_normals[2] = {{0, 0, -1}, {0, 0, -1}};
    EXPECT_EQ(make_mesh(pos, good, two_normals), nullptr);
}

TEST(Mesh, EveryChangeGivesANewRevisionAndBoundsFollowPositions) {
    auto m = make_box({1, 1, 1});
    const std::uint64_t r0 = m->revision();
    Mesh copy = *m;
    EXPECT_NE(copy.revision(), r0) << "a copy must not look like the original to the renderer";
    // Two points are fewer than the box's vertices, so its remaining indices and normals no longer
    // fit. The bounds must follow at once all the same.
    const Vec3 moved[2] = {{5, 5, 5}, {6, 7, 8}};
    m->set_positions(moved);
    EXPECT_GT(m->revision(), r0);
    expect_near(m->bounds().min, {5, 5, 5});
    expect_near(m->bounds().max, {6, 7, 8});
    EXPECT_FALSE(m->is_valid()) << "normals and indices no longer match the positions";
    m->clear();
    EXPECT_TRUE(m->bounds().is_empty());
    // A mesh with no data is valid; it just has nothing to draw and empty bounds.
    EXPECT_TRUE(m->is_valid());
}

TEST(Mesh, TransformedBoundsEncloseTheRotatedBox) {
    const Aabb b = Aabb::from_center_size({0, 0, 0}, {2, 2, 2});
    const Aabb r = b.transformed(trs({10, 0, 0}, angle_axis(45.0f, kUp), {1, 1, 1}));
    // Turning the cube 45 degrees about the up axis brings its upright edges, sqrt(2) from the
    // centre, onto the x and z axes. Those extents grow from 1 to about 1.414 while y stays 1, and
    // the move shifts x to about 8.586 to 11.414.
    const float half_diagonal = std::sqrt(2.0f);
    expect_near(r.min, {10 - half_diagonal, -1, -half_diagonal});
    expect_near(r.max, {10 + half_diagonal, 1, half_diagonal});
}

} // namespace
} // namespace siren

namespace siren {
namespace {

// What a renderer's cache of uploads watches: a mesh's life ends with the mesh, and a copy (a
// mesh of its own) does not keep the original's alive nor share its end.
TEST(MeshLife, EndsWithTheMeshAndACopyHasItsOwn) {
    auto mesh = Mesh::create("life");
    // Held weakly, so that the test does not prolong the life it is watching.
    const std::weak_ptr<const void> life = mesh->life();
    EXPECT_FALSE(life.expired());
    // Neither orders before the other only if both share one owner, which can be compared without
    // locking the pointers.
    EXPECT_FALSE(mesh->life().owner_before(life) || life.owner_before(mesh->life()))
        << "one life however often it is asked for";
    auto copy = std::make_shared<Mesh>(*mesh);
    const std::weak_ptr<const void> copy_life = copy->life();
    // Drops the only reference to the original. Its token must expire while the copy's stays, so
    // the copy cannot have taken over the token with the data.
    mesh.reset();
    EXPECT_TRUE(life.expired());
    EXPECT_FALSE(copy_life.expired());
    *copy = Mesh();
    EXPECT_FALSE(copy_life.expired()) << "an assignment changes the data, not whose it is";
    copy.reset();
    EXPECT_TRUE(copy_life.expired());
}

} // namespace
} // namespace siren

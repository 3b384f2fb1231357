// Collider shapes: world bounds, mesh colliders with shared meshes.

#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/collision_mesh.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "platform/scene/game_object.h"
#include "support/expect_near.h"
#include "support/physics_fixture.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace siren {
namespace {

using testkit::PhysicsFixture;

using testkit::expect_near;

// A flat square of two triangles, `half` metres from the centre, in the plane y = height.
std::shared_ptr<CollisionMesh> square(float half, float height = 0.0f) {
    // Both triangles are wound so that the cross product of their edges points up: for 0, 2, 1 it
    // is (v2 - v0) x (v1 - v0), along +y.
    auto mesh = std::make_shared<CollisionMesh>();
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and
    // cannot be used in a function that returns one.
    EXPECT_TRUE(mesh->set({{-half, height, -half},
                           {half, height, -half},
                           {half, height, half},
                           {-half, height, half}},
                          {0, 2, 1, 0, 3, 2}));
    return mesh;
}

// One row of the table: how to build a collider, where to put its object, and the world box it
// must then report.
struct BoundsCase {
    // Also becomes the test's name suffix, so it must be unique in the table and hold only
    // characters GoogleTest accepts there.
    const char* name;
    // Adds the collider and configures it, returning the base type so that one test body serves
    // every shape.
    std::function<Collider&(GameObject&)> add;
    Vec3 position;
    Vec3 euler;
    float scale;
    Vec3 center;
    // Half sizes along the world axes, not full ones.
    Vec3 extents;
};

class ColliderBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(ColliderBounds, AreTheWorldBoxOfTheShape) {
    const BoundsCase& c = GetParam();
    PhysicsFixture f;
    Collider* collider = nullptr;
    // The transform is set before the collider is added, and the pointer is carried out of the
    // lambda because the object lives on in the fixture's engine.
    f.engine.build([&] {
        GameObject& o = f.engine.create_object(c.name);
        o.transform().set_position(c.position);
        o.transform().set_euler_angles(c.euler);
        o.transform().set_local_scale(Vec3(c.scale));
        collider = &c.add(o);
    });
    // Read straight after the build, with no simulation step in between, so bounds must be right
    // before the first step.
    const Bounds b = collider->bounds();
    expect_near(b.center, c.center, 1e-4f);
    expect_near(b.extents, c.extents, 1e-4f);
    // Checks the derived values against the same numbers. For the plain box, centre (1, 2, 3) and
    // extents (1, 2, 3) give a minimum of (0, 0, 0) and a size of (2, 4, 6).
    expect_near(b.min(), c.center - c.extents, 1e-4f);
    expect_near(b.size(), c.extents * 2.0f, 1e-4f);
}

// Half width of a 2 x 2 square turned by 45 degrees: 1 * cos 45 + 1 * sin 45, about 1.414.
const float kRoot2 = std::sqrt(2.0f);

INSTANTIATE_TEST_SUITE_P(Shapes, ColliderBounds,
                         ::testing::Values(BoundsCase{"Box",
                                                      [](GameObject& o) -> Collider& {
                                                          // Extents are half the size, so 2 x 4 x 6 gives (1,
                                                          // 2, 3), centred on the object's position.
                                                          auto& b = o.add<BoxCollider>();
                                                          b.set_size({2, 4, 6});
                                                          return b;
                                                      },
                                                      {1, 2, 3},
                                                      {0, 0, 0},
                                                      1.0f,
                                                      {1, 2, 3},
                                                      {1, 2, 3}},
                                           BoundsCase{"TurnedBox",
                                                      [](GameObject& o) -> Collider& {
                                                          // A quarter turn about y swaps the x and z extents,
                                                          // so (1, 2, 3) becomes (3, 2, 1).
                                                          auto& b = o.add<BoxCollider>();
                                                          b.set_size({2, 4, 6});
                                                          return b;
                                                      },
                                                      {0, 0, 0},
                                                      {0, 90, 0},
                                                      1.0f,
                                                      {0, 0, 0},
                                                      {3, 2, 1}},
                                           BoundsCase{"DiagonalBox",
                                                      [](GameObject& o) -> Collider& {
                                                          // The world box has to grow to hold the turned
                                                          // corners in x and z, while y, the axis of the turn,
                                                          // keeps its extent of 1.
                                                          auto& b = o.add<BoxCollider>();
                                                          b.set_size({2, 2, 2});
                                                          return b;
                                                      },
                                                      {0, 5, 0},
                                                      {0, 45, 0},
                                                      1.0f,
                                                      {0, 5, 0},
                                                      {kRoot2, 1, kRoot2}},
                                           BoundsCase{"OffsetScaledBox",
                                                      [](GameObject& o) -> Collider& {
                                                          // The centre is given in the object's own space, so
                                                          // the scale of 2 applies to it as well and moves it
                                                          // from y = 1 to y = 2. The size is left at its
                                                          // default of 1 per side, which doubles to extents of
                                                          // 1.
                                                          auto& b = o.add<BoxCollider>();
                                                          b.set_center({0, 1, 0});
                                                          return b;
                                                      },
                                                      {0, 0, 0},
                                                      {0, 0, 0},
                                                      2.0f,
                                                      {0, 2, 0},
                                                      {1, 1, 1}},
                                           BoundsCase{"ScaledSphere",
                                                      [](GameObject& o) -> Collider& {
                                                          // The default radius of 0.5 doubles with the scale.
                                                          return o.add<SphereCollider>();
                                                      },
                                                      {3, 3, 3},
                                                      {0, 0, 0},
                                                      2.0f,
                                                      {3, 3, 3},
                                                      {1, 1, 1}},
                                           BoundsCase{"CapsuleAlongZ",
                                                      [](GameObject& o) -> Collider& {
                                                          auto& c = o.add<CapsuleCollider>();
                                                          // The height is the whole length with both round
                                                          // ends included: 3 gives 1.5 each way along z, and
                                                          // the default radius of 0.5 on the other two axes.
                                                          c.set_height(3.0f);
                                                          c.set_direction(CapsuleCollider::Axis::Z);
                                                          return c;
                                                      },
                                                      {0, 0, 0},
                                                      {0, 0, 0},
                                                      1.0f,
                                                      {0, 0, 0},
                                                      {0.5f, 0.5f, 1.5f}},
                                           BoundsCase{"TriggerBox",
                                                      [](GameObject& o) -> Collider& {
                                                          // Being a trigger changes nothing in the reported
                                                          // box.
                                                          auto& b = o.add<BoxCollider>();
                                                          b.set_trigger(true);
                                                          return b;
                                                      },
                                                      {0, 1, 0},
                                                      {0, 0, 0},
                                                      1.0f,
                                                      {0, 1, 0},
                                                      {0.5f, 0.5f, 0.5f}},
                                           BoundsCase{"Mesh",
                                                      [](GameObject& o) -> Collider& {
                                                          // A flat mesh has no thickness and its box gets none
                                                          // added: the y extent is exactly 0.
                                                          auto& m = o.add<MeshCollider>();
                                                          m.set_shared_mesh(square(2.0f));
                                                          return m;
                                                      },
                                                      {0, 1, 0},
                                                      {0, 0, 0},
                                                      1.0f,
                                                      {0, 1, 0},
                                                      {2, 0, 2}}),
                         [](const ::testing::TestParamInfo<BoundsCase>& param) {
                             // Names each test after its row, where GoogleTest would otherwise use
                             // an index.
                             return std::string(param.param.name);
                         });

TEST(ColliderBounds, FollowADynamicBodyAndItsChildColliders) {
    PhysicsFixture f;
    BoxCollider* roof = nullptr;
    Rigidbody* rb = nullptr;
    f.engine.build([&] {
        GameObject& o = f.engine.create_object("Crate");
        o.transform().set_position({0, 10, 0});
        o.add<BoxCollider>();
        rb = &o.add<Rigidbody>();
        // The roof has no body of its own, so it must join the crate's as part of one moving
        // compound.
        GameObject& r = f.engine.create_object("Roof", &o.transform());
        r.transform().set_local_position({0, 1, 0});
        roof = &r.add<BoxCollider>();
    });
    // The check below needs a drop of more than one metre: at 9.81 m/s² half a second gives about
    // 1.2.
    f.simulate(0.5f);
    const Vec3 p = rb->transform().position();
    EXPECT_LT(p.y, 9.0f);
    // The child's bounds must come from the moved body and not from where it was built. The plain
    // offset of one metre up holds because nothing turns the crate as it falls.
    expect_near(roof->bounds().center, p + Vec3(0, 1, 0), 1e-4f);
    EXPECT_EQ(roof->attached_rigidbody(), rb);
}

TEST(MeshCollider, OneSharedMeshServesEveryColliderAndChangesReachThemAll) {
    PhysicsFixture f;
    // The decks reach 5 metres each way and stand 20 apart, so they cover x from -5 to 5 and from
    // 15 to 25 and no ball can touch the other's deck.
    const auto mesh = square(5.0f);
    Rigidbody* balls[2] = {nullptr, nullptr};
    const float floors[2] = {5.0f, 8.0f};
    for (int i = 0; i < 2; ++i) {
        f.engine.build([&] {
            GameObject& deck = f.engine.create_object("Deck");
            deck.transform().set_position({20.0f * static_cast<float>(i), floors[i], 0});
            // Each collider shares the mesh but keeps its own transform, so the same vertices
            // serve as floors at 5 and 8.
            deck.add<MeshCollider>().set_shared_mesh(mesh);
            GameObject& ball = f.engine.create_object("Ball");
            ball.transform().set_position({20.0f * static_cast<float>(i), floors[i] + 2.0f, 0});
            ball.add<SphereCollider>();
            balls[i] = &ball.add<Rigidbody>();
        });
    }
    // Time to fall and settle: a ball of radius 0.5 comes to rest with its centre half a metre
    // above its deck, at 5.5 and 8.5.
    f.simulate(2.0f);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(balls[i]->transform().position().y, floors[i] + 0.5f, 0.02f);

    // Raise the shared mesh by one metre: both decks rise.
    ASSERT_TRUE(mesh->set({{-5, 1, -5}, {5, 1, -5}, {5, 1, 5}, {-5, 1, 5}}, {0, 2, 1, 0, 3, 2}));
    // Bodies that have lain still may be asleep and would not react to the floor moving under
    // them.
    for (Rigidbody* b : balls)
        b->wake_up();
    // Colliders take up the changed mesh during a step, so the rays below have to come after one.
    f.steps(1);
    RaycastHit hit;
    // The rays go down 3 metres to the side of each ball's centre, well clear of its radius, so
    // they strike the deck itself: at y = 6 for the first and 9 for the second.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(
            f.world.raycast({20.0f * static_cast<float>(i) + 3.0f, 20, 0}, {0, -1, 0}, 50, hit));
        EXPECT_NEAR(hit.point.y, floors[i] + 1.0f, 1e-3f);
        EXPECT_EQ(hit.collider->game_object().name(), "Deck");
    }
}

// The collision tree reads the block of positions and triangles it was built from: a change of
// the mesh between two steps makes a new block, and queries until the next step still read the
// old one (never freed memory), the step after it the new one.
TEST(MeshCollider, AChangeBetweenStepsLeavesTheTreeOnItsOwnBlockUntilTheNextStep) {
    PhysicsFixture f;
    const auto mesh = square(5.0f);
    f.engine.build(
        [&] { f.engine.create_object("Deck").add<MeshCollider>().set_shared_mesh(mesh); });
    f.steps(1);
    // Holding this pointer keeps the old block alive for the comparisons below. It also means that
    // the new block cannot be given the same address, which would make them look equal.
    const std::shared_ptr<const CollisionMesh::Data> built = mesh->data();
    RaycastHit hit;
    // At x = 1, z = 0 the ray misses the diagonal edge shared by the two triangles and lands
    // inside one of them.
    ASSERT_TRUE(f.world.raycast({1, 10, 0}, {0, -1, 0}, 50, hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);

    ASSERT_TRUE(mesh->set({{-5, 2, -5}, {5, 2, -5}, {5, 2, 5}, {-5, 2, 5}}, {0, 2, 1, 0, 3, 2}));
    // A change must replace the block and never write into it, since the collision tree may still
    // be reading the old one.
    EXPECT_NE(mesh->data(), built);
    EXPECT_EQ(built->vertices[0].y, 0.0f); // the old block is untouched
    // No step has run since the change, so the deck is still found at height 0 and not yet at 2.
    ASSERT_TRUE(f.world.raycast({1, 10, 0}, {0, -1, 0}, 50, hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    // This step rebuilds the tree on the new block, and the same ray now stops two metres higher.
    f.steps(1);
    ASSERT_TRUE(f.world.raycast({1, 10, 0}, {0, -1, 0}, 50, hit));
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
}

TEST(MeshCollider, RefusesBadMeshData) {
    // One mesh object takes all three bad sets, so the check at the end also shows that a refused
    // set leaves nothing half stored.
    CollisionMesh mesh;
    EXPECT_FALSE(mesh.set({{0, 0, 0}, {1, 0, 0}}, {0, 1, 2}));         // index out of range
    EXPECT_FALSE(mesh.set({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1})); // not whole triangles
    // The count and the indices are valid here, so the coordinate that is not a number is the sole
    // reason to refuse.
    EXPECT_FALSE(mesh.set({{0, 0, 0}, {1, 0, std::nanf("")}, {0, 0, 1}}, {0, 1, 2}));
    EXPECT_TRUE(mesh.empty());
}

TEST(MeshCollider, AConcaveMeshOnADynamicBodyIsLeftOutWithAnError) {
    PhysicsFixture f;
    Rigidbody* rb = nullptr;
    f.engine.build([&] {
        GameObject& o = f.engine.create_object("Statue");
        o.transform().set_position({0, 10, 0});
        // The mesh is never marked convex. It is added before the body, so the conflict exists
        // only once the Rigidbody joins the object.
        o.add<MeshCollider>().set_shared_mesh(square(1.0f));
        // A second, valid shape on the same object: leaving out the mesh must not cost the body
        // its other colliders.
        o.add<SphereCollider>();
        rb = &o.add<Rigidbody>();
    });
    f.simulate(2.0f);
    EXPECT_TRUE(f.engine.log().contains("a concave mesh cannot move with a dynamic body"));
    // The error must be logged once, not again on every step of the two simulated seconds.
    EXPECT_EQ(f.engine.log().count(f.engine.log().entries().back().text), 1u);
    // 0.5 is the sphere's default radius: the body rests on the ground by this shape alone.
    EXPECT_NEAR(rb->transform().position().y, 0.5f, 0.02f); // its sphere still landed
}

TEST(MeshCollider, AConvexMeshMovesWithADynamicBody) {
    PhysicsFixture f;
    auto cube = std::make_shared<CollisionMesh>();
    std::vector<Vec3> v;
    // The three low bits of i choose the signs of x, y and z: 0 is the corner with all three
    // negative, 5 has only y negative, and 7 is all positive.
    for (int i = 0; i < 8; ++i)
        v.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    // These four triangles cover only the faces at z = -0.5 and z = 0.5, but they use all eight
    // corners, and the convex hull of those is the full cube.
    ASSERT_TRUE(cube->set(v, {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7}));
    Rigidbody* rb = nullptr;
    f.engine.build([&] {
        GameObject& o = f.engine.create_object("Die");
        o.transform().set_position({0, 5, 0});
        auto& m = o.add<MeshCollider>();
        m.set_shared_mesh(cube);
        // Without this the mesh would be treated as concave and left out, as in the test above,
        // and the body would have no shape to land on.
        m.set_convex(true);
        rb = &o.add<Rigidbody>();
    });
    f.simulate(3.0f);
    // The cube falls from 5 and rests on a face with its centre half a side up. The tolerance is
    // three times that of the sphere tests.
    EXPECT_NEAR(rb->transform().position().y, 0.5f, 0.06f); // hull margin included
}

} // namespace
} // namespace siren

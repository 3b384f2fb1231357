// Swept-sphere queries: where a ball of a given radius first touches the world.

#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "support/physics_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace siren {
namespace {

using testkit::PhysicsFixture;

// The fixture's 1 km ground (top at y = 0), a wall whose near face is the plane z = 9 (x -2..2,
// y 0..2), a trigger zone in front of it and a kinematic cart around the origin of the casts.
struct SweepScene {
    PhysicsFixture f;
    Rigidbody* cart = nullptr;

    SweepScene() {
        f.engine.build([&] {
            GameObject& wall = f.engine.create_object("Wall");
            wall.transform().set_position({0, 1, 10});
            wall.add<BoxCollider>().set_size({4, 2, 2});
            GameObject& zone = f.engine.create_object("Zone");
            zone.transform().set_position({0, 1, 5});
            zone.add<BoxCollider>().set_size({4, 2, 2});
            zone.get<BoxCollider>()->set_trigger(true);
            GameObject& root = f.engine.create_object("Cart");
            root.transform().set_position({0, 1, 0});
            cart = &root.add<Rigidbody>();
            cart->set_kinematic(true);
            root.add<BoxCollider>().set_size({2, 1, 3});
        });
        f.steps(1);
    }
    PhysicsWorld& world() { return f.world; }
};

TEST(SphereCast, StopsWhereTheBallTouchesNotWhereItsCentreWouldHit) {
    SweepScene s;
    RaycastHit hit;
    // Down onto the kilometre ground from 5 m: the centre stops one radius above it.
    ASSERT_TRUE(s.world().sphere_cast({300, 5, 300}, 0.5f, {0, -1, 0}, 20.0f, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 0.01f);
    EXPECT_NEAR(hit.point.y, 0.0f, 0.01f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    EXPECT_EQ(hit.collider->game_object().name(), "Ground");

    // Forward at the wall, out of the cart it starts in: 9 m to the face less the radius.
    ASSERT_TRUE(s.world().sphere_cast({0, 1, 0}, 0.5f, {0, 0, 2}, 30.0f, hit, s.cart));
    EXPECT_NEAR(hit.distance, 8.5f, 0.01f);
    EXPECT_NEAR(hit.point.z, 9.0f, 0.01f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(hit.collider->game_object().name(), "Wall");

    // Past the wall's side, 0.3 m clear of it: a ray would miss, the ball grazes the edge (a
    // little later than a sharp edge would, as the box's edges are rounded by its margin).
    RaycastHit ray;
    EXPECT_FALSE(s.world().raycast({2.3f, 1, 0}, {0, 0, 1}, 30.0f, ray));
    ASSERT_TRUE(s.world().sphere_cast({2.3f, 1, 0}, 0.5f, {0, 0, 1}, 30.0f, hit, s.cart));
    EXPECT_NEAR(hit.distance, 9.0f - std::sqrt(0.5f * 0.5f - 0.3f * 0.3f), 0.04f);
}

TEST(SphereCast, SkipsTheIgnoredBodyAndTriggersOnRequest) {
    SweepScene s;
    RaycastHit hit;
    // Not ignoring the cart: the ball starts inside it and it does not count, the wall does.
    ASSERT_TRUE(s.world().sphere_cast({0, 1, 0}, 0.3f, {0, 0, 1}, 30.0f, hit));
    EXPECT_EQ(hit.collider->game_object().name(), "Wall");
    // Triggers when asked for.
    ASSERT_TRUE(s.world().sphere_cast({0, 1, 0}, 0.3f, {0, 0, 1}, 30.0f, hit, s.cart, false));
    EXPECT_EQ(hit.collider->game_object().name(), "Zone");
    EXPECT_NEAR(hit.distance, 3.7f, 0.01f);
    // The cart from outside, ignored: nothing but the ground below.
    EXPECT_FALSE(s.world().sphere_cast({0, 1, -6}, 0.3f, {0, 0, 1}, 5.0f, hit, s.cart));
    ASSERT_TRUE(s.world().sphere_cast({0, 1, -6}, 0.3f, {0, 0, 1}, 5.0f, hit));
    EXPECT_EQ(hit.rigidbody, s.cart);
    EXPECT_NEAR(hit.distance, 4.2f, 0.01f);
}

TEST(SphereCast, RefusesCastsThatAreNotOne) {
    SweepScene s;
    RaycastHit hit;
    hit.distance = -7.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(s.world().sphere_cast({0, 5, 0}, 0.5f, {0, 0, 0}, 10.0f, hit));
    EXPECT_FALSE(s.world().sphere_cast({0, 5, 0}, 0.5f, {0, -1, 0}, 0.0f, hit));
    EXPECT_FALSE(s.world().sphere_cast({0, 5, 0}, 0.5f, {0, -1, 0}, INFINITY, hit));
    EXPECT_FALSE(s.world().sphere_cast({0, 5, 0}, 0.0f, {0, -1, 0}, 10.0f, hit));
    EXPECT_FALSE(s.world().sphere_cast({0, 5, 0}, nan, {0, -1, 0}, 10.0f, hit));
    EXPECT_FALSE(s.world().sphere_cast({nan, 5, 0}, 0.5f, {0, -1, 0}, 10.0f, hit));
    // Too short to reach the ground.
    EXPECT_FALSE(s.world().sphere_cast({300, 5, 300}, 0.5f, {0, -1, 0}, 4.0f, hit));
    EXPECT_EQ(hit.distance, -7.0f);
}

} // namespace
} // namespace siren

// Ray queries against static, trigger and body colliders.

#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "support/physics_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace siren {
namespace {

using testkit::PhysicsFixture;

// From (0, 1, 0) along +z a ray meets the trigger zone at z = 4 and the solid wall at z = 9. The
// cart stands apart at x = 10 so that it cannot get in the way.
struct RayScene {
    PhysicsFixture f;
    GameObject* wall = nullptr;
    Rigidbody* cart = nullptr;

    RayScene() {
        f.engine.build([&] {
            wall = &f.engine.create_object("Wall");
            wall->transform().set_position({0, 1, 10});
            wall->add<BoxCollider>().set_size({4, 2, 2});
            GameObject& zone = f.engine.create_object("Zone");
            zone.transform().set_position({0, 1, 5});
            zone.add<BoxCollider>().set_size({4, 2, 2});
            zone.get<BoxCollider>()->set_trigger(true);
            GameObject& root = f.engine.create_object("Cart");
            root.transform().set_position({10, 1, 0});
            cart = &root.add<Rigidbody>();
            // Keeps the cart where it was placed, without falling or being pushed, so the
            // distances stay exact.
            cart->set_kinematic(true);
            root.add<BoxCollider>();
            GameObject& bumper = f.engine.create_object("Bumper", &root.transform());
            bumper.transform().set_local_position({0, 0, -1});
            bumper.add<BoxCollider>().set_size({1, 0.5f, 0.5f});
        });
    }
};

// Triggers are skipped by default. Passing false as the last argument lets them count, and then
// the nearer zone wins over the wall.
TEST(Raycast, HitsTheClosestSolidAndSkipsTriggersUnlessAsked) {
    RayScene s;
    RaycastHit hit;
    ASSERT_TRUE(s.f.world.raycast({0, 1, 0}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(&hit.collider->game_object(), s.wall);
    EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
    EXPECT_NEAR(hit.point.z, 9.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    // The wall has no rigidbody, so the hit carries none.
    EXPECT_EQ(hit.rigidbody, nullptr);

    ASSERT_TRUE(s.f.world.raycast({0, 1, 0}, {0, 0, 1}, 100, hit, false));
    EXPECT_EQ(hit.collider->game_object().name(), "Zone");
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);

    EXPECT_FALSE(s.f.world.raycast({0, 1, 0}, {0, 0, 1}, 8.5f, hit)); // stops short of the wall
}

// The bumper's near face is at z = -1.25, which is 8.75 m from the start. The direction has length
// 2, so this also shows that distance is in metres and not in multiples of the direction.
TEST(Raycast, NamesTheChildColliderOfABody) {
    RayScene s;
    RaycastHit hit;
    ASSERT_TRUE(s.f.world.raycast({10, 1, -10}, {0, 0, 2}, 100, hit));
    EXPECT_EQ(hit.collider->game_object().name(), "Bumper");
    EXPECT_EQ(hit.rigidbody, s.cart);
    EXPECT_NEAR(hit.distance, 8.75f, 1e-4f);
}

TEST(Raycast, SeesAStaticColliderWhereItsTransformMovedIt) {
    RayScene s;
    s.wall->transform().set_position({0, 1, 20});
    // One step runs between moving the wall and casting the ray; the near face is then expected at
    // 20 - 1 = 19.
    s.f.steps(1);
    RaycastHit hit;
    ASSERT_TRUE(s.f.world.raycast({0, 1, 0}, {0, 0, 1}, 100, hit));
    EXPECT_NEAR(hit.distance, 19.0f, 1e-4f);
}

// A zero direction, a zero length and values that are not numbers must all return false.
TEST(Raycast, RefusesRaysThatAreNotRays) {
    RayScene s;
    RaycastHit hit;
    // A marker no real hit could give; finding it unchanged at the end proves that failed casts do
    // not write to the result.
    hit.distance = -1.0f;
    EXPECT_FALSE(s.f.world.raycast({0, 1, 0}, {0, 0, 0}, 100, hit));
    EXPECT_FALSE(s.f.world.raycast({0, 1, 0}, {0, 0, 1}, 0, hit));
    EXPECT_FALSE(s.f.world.raycast({0, 1, 0}, {0, 0, 1}, std::nanf(""), hit));
    EXPECT_FALSE(s.f.world.raycast({std::nanf(""), 1, 0}, {0, 0, 1}, 10, hit));
    EXPECT_FALSE(s.f.world.raycast({0, 1, 0}, {0, 1, 0}, 100, hit)); // nothing above
    EXPECT_EQ(hit.distance, -1.0f);
}

} // namespace
} // namespace siren

/*
 * Checks how a transform derives its world placement from its local values and its ancestors:
 * reparenting, the world version counter, moves and turns in own or world axes, and cached world
 * values after a parent changes. The expected numbers rest on a positive yaw turning +Z toward +X.
 */
#include "platform/scene/engine.h"
#include "support/expect_near.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

using testkit::expect_near;

// The engine must stay the first member, since the two references are initialised from it in
// declaration order. Both objects start as roots; tests that need a hierarchy attach the child
// themselves.
struct TransformTest : ::testing::Test {
    Engine engine;
    GameObject& parent = engine.create_object("Parent");
    GameObject& child = engine.create_object("Child");
    void SetUp() override {
        parent.transform().set_position({10, 0, 0});
        parent.transform().set_euler_angles({0, 90, 0});
        parent.transform().set_local_scale({2, 2, 2});
    }
};

TEST_F(TransformTest, ReparentingKeepsWorldPlacementOrLocalValues) {
    child.transform().set_position({0, 0, 5});
    // Keeping the world placement rewrites the local values: the position becomes (-2.5, 0, -5)
    // and the scale 0.5, cancelling the parent's offset, turn and scale of 2.
    child.transform().set_parent(&parent.transform(), true);
    expect_near(child.transform().position(), {0, 0, 5});
    expect_near(child.transform().lossy_scale(), {1, 1, 1});
    EXPECT_NEAR(child.transform().euler_angles().y, 0.0f, 1e-3f);

    // Detaching first leaves the child with no turn and unit scale, so the next attach starts from
    // known local values.
    child.transform().set_parent(nullptr, true);
    child.transform().set_local_position({0, 0, 1});
    child.transform().set_parent(&parent.transform(), false);
    // Local (0,0,1) under a parent turned 90 degrees right and scaled 2: two metres to its right.
    expect_near(child.transform().position(), {12, 0, 0});
    EXPECT_FALSE(parent.transform().set_parent(&child.transform())); // no cycles
}

// The world version says whether a world matrix may have changed: reads leave it, a setter of the
// transform or of any ancestor grows it.
TEST_F(TransformTest, WorldVersionGrowsWithEveryChangeOfItsOwnOrAnAncestorsPlacement) {
    GameObject& base = engine.create_object("Base");
    Transform& t = engine.create_object("Mast", &base.transform()).transform();
    // Reads the matrix first, so the version taken next belongs to an up-to-date world placement.
    t.local_to_world();
    const std::uint64_t v0 = t.world_version();
    t.local_to_world();
    EXPECT_EQ(t.world_version(), v0);
    base.transform().set_position({1, 0, 0});
    const std::uint64_t v1 = t.world_version();
    EXPECT_GT(v1, v0);
    base.transform().set_position({2, 0, 0}); // not read in between: still a change
    EXPECT_NE(t.world_version(), v0);
    EXPECT_EQ(t.position().x, 2.0f);
    const std::uint64_t v2 = t.world_version();
    t.set_local_scale({2, 2, 2});
    EXPECT_GT(t.world_version(), v2);
}

TEST_F(TransformTest, MovesAndTurnsAlongOwnAxes) {
    Transform& t = child.transform();
    t.set_euler_angles({0, 90, 0});
    t.translate({0, 0, 3}); // forward is +X now
    expect_near(t.position(), {3, 0, 0});
    t.translate({0, 0, 3}, Space::World);
    expect_near(t.position(), {3, 0, 3});
    // Adds to the 90 degrees already set, giving 180, so forward points along -Z.
    t.rotate({0, 90, 0});
    expect_near(t.forward(), {0, 0, -1});
    t.set_position({0, 0, 0});
    t.look_at(Vec3{0, 0, 10});
    expect_near(t.forward(), kForward);
    expect_near(t.up(), kUp);
}

TEST_F(TransformTest, RotateAroundAPointMovesAndTurns) {
    Transform& t = child.transform();
    t.set_position({5, 0, 0});
    t.rotate_around({0, 0, 0}, kUp, 90.0f);
    // A quarter turn about up carries +X to -Z, and the object's own forward turns with it from +Z
    // to +X.
    expect_near(t.position(), {0, 0, -5});
    expect_near(t.forward(), {1, 0, 0});
}

TEST_F(TransformTest, WorldCacheFollowsParentChanges) {
    child.transform().set_parent(&parent.transform(), false);
    child.transform().set_local_position({0, 0, 1});
    // This read gives (12, 0, 0) and fills any cached world value. If the parent's move did not
    // invalidate it, the second read would repeat it instead of giving (2, 0, 0).
    const Vec3 before = child.transform().position();
    parent.transform().set_position({0, 0, 0});
    const Vec3 after = child.transform().position();
    expect_near(before - after, {10, 0, 0});
    expect_near(parent.transform().inverse_transform_point(after), {0, 0, 1});
}

} // namespace
} // namespace siren

// Rigid bodies: drag, constraints, forces, teleports and kinematic bodies.

#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "platform/scene/game_object.h"
#include "support/physics_fixture.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace siren {
namespace {

using testkit::PhysicsFixture;
// The fixture's step, 0.02 s, used below to work out expected positions step by step.
constexpr float kDt = PhysicsFixture::kStep;

// Creates a ball of radius 0.5 with mass and gravity set before its first step. The engine owns
// the body; the reference lasts as long as the game object.
Rigidbody& make_ball(Engine& e, const char* name, Vec3 position, bool gravity = true,
                     float mass = 1.0f) {
    Rigidbody* rb = nullptr;
    e.build([&] {
        GameObject& o = e.create_object(name);
        o.transform().set_position(position);
        o.add<SphereCollider>().set_radius(0.5f);
        rb = &o.add<Rigidbody>();
        rb->set_mass(mass);
        rb->set_use_gravity(gravity);
    });
    return *rb;
}

// Adds the same force (or torque) every physics step, as game behaviours do.
class Pusher final : public Behaviour {
public:
    // Both start at zero, so a new pusher does nothing until a test fills them in.
    Vec3 force{0.0f};
    Vec3 torque{0.0f};
    ForceMode mode = ForceMode::Force;
    void on_fixed_update() override {
        // Looked up on each step and used without a check, so the object must have a rigidbody.
        Rigidbody* rb = game_object().get<Rigidbody>();
        rb->add_force(force, mode);
        // The mode applies to the force alone; the torque goes in with the default mode.
        rb->add_torque(torque);
    }
};

struct DragCase {
    float drag;
    int steps;
};

class RigidbodyDrag : public ::testing::TestWithParam<DragCase> {};

// Compares the body with the same recurrence worked out in double precision, so rounding in the
// reference does not blur the result.
TEST_P(RigidbodyDrag, VelocityAndPositionFollowTheDiscreteDragLaw) {
    const DragCase c = GetParam();
    PhysicsFixture f;
    Rigidbody& ball = make_ball(f.engine, "Ball", {0.0f, 20.0f, 0.0f}, false);
    const Vec3 v0{4.0f, 0.0f, -3.0f};
    ball.set_velocity(v0);
    ball.set_drag(c.drag);
    f.steps(c.steps);

    // v_n = v0 (max(0, 1 - drag dt))^n; each step moves by dt times the damped velocity.
    const double q = std::max(0.0, 1.0 - static_cast<double>(c.drag) * static_cast<double>(kDt));
    double factor = 1.0;
    double travelled = 0.0;
    for (int i = 0; i < c.steps; ++i) {
        // Damping comes first and the move uses the damped speed. With drag 0.5 the factor is
        // 0.99, so the first step at 4 m/s covers 0.02 * 3.96 m, not 0.02 * 4.
        factor *= q;
        travelled += static_cast<double>(kDt) * factor;
    }
    const Vec3 v = ball.velocity();
    // The allowance scales with the start speed; the small fixed part covers rounding.
    EXPECT_NEAR(v.x, 4.0 * factor, 1e-5 * 4.0 + 1e-7);
    EXPECT_NEAR(v.z, -3.0 * factor, 1e-5 * 3.0 + 1e-7);
    // Exact on purpose: without gravity nothing may leak into the unused axis.
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_NEAR(ball.transform().position().x, 4.0 * travelled, 1e-4);
    EXPECT_NEAR(ball.transform().position().z, -3.0 * travelled, 1e-4);
}

// Drag 0 must change nothing. Drag 60 gives 1 - 60 * 0.02 = -0.2, which is clamped to 0, so the
// ball stops in its first step instead of reversing.
INSTANTIATE_TEST_SUITE_P(Drags, RigidbodyDrag,
                         ::testing::Values(DragCase{0.0f, 50}, DragCase{0.5f, 100},
                                           DragCase{3.0f, 50}, DragCase{12.06f, 30},
                                           DragCase{60.0f, 5}));

// The pusher keeps working through the whole test, so the frozen ball is under constant force and
// torque, plus gravity, an impulse and a set velocity.
TEST(Rigidbody, FreezeAllHoldsAgainstGravityForcesAndImpulsesUntilReleased) {
    PhysicsFixture f;
    Rigidbody& ball = make_ball(f.engine, "Ball", {0.0f, 5.0f, 0.0f});
    auto& pusher = ball.game_object().add<Pusher>();
    pusher.force = {300.0f, 100.0f, 0.0f};
    pusher.torque = {0.0f, 50.0f, 20.0f};
    f.steps(10);
    const Vec3 spin = ball.angular_velocity();
    // Makes sure that the ball really spins, or the checks on stopped rotation would prove
    // nothing.
    ASSERT_GT(glm::length(spin), 0.1f);
    ball.set_velocity(Vec3(0.0f));
    ball.set_constraints(RigidbodyConstraints::FreezeAll);
    EXPECT_EQ(ball.angular_velocity(), spin); // the call itself changes no reading
    // The freeze takes hold in a step, so the reference pose is taken after one and not straight
    // after the call.
    f.steps(1);
    const Vec3 held = ball.transform().position();
    const Quat turned = ball.transform().rotation();
    ball.add_force({0.0f, 0.0f, 50.0f}, ForceMode::Impulse);
    ball.set_velocity({3.0f, 3.0f, 3.0f});
    f.simulate(2.0f);

    EXPECT_NEAR(glm::length(ball.transform().position() - held), 0.0f, 1e-5f);
    // A quaternion and its negative describe the same rotation, hence the absolute value: 1 means
    // no turn.
    EXPECT_NEAR(std::fabs(glm::dot(ball.transform().rotation(), turned)), 1.0f, 1e-6f);
    EXPECT_EQ(ball.velocity(), Vec3(0.0f));
    EXPECT_EQ(ball.angular_velocity(), Vec3(0.0f));

    // The pusher was never removed, so the ball moves off again on its own as soon as the
    // constraints are gone.
    ball.set_constraints(RigidbodyConstraints::None);
    f.simulate(0.5f);
    const Vec3 moved = ball.transform().position() - held;
    std::printf("released for 0.5 s: moved (%.3f, %.3f, %.3f) m\n", static_cast<double>(moved.x),
                static_cast<double>(moved.y), static_cast<double>(moved.z));
    EXPECT_GT(moved.x, 10.0f); // 300 N on 1 kg for 0.5 s: about 37 m
    EXPECT_GT(glm::length(ball.angular_velocity()), 1.0f);
}

// Freezing is per axis: x still gets its 2 m/s, while the 7 m/s upward and gravity have no effect
// on y.
TEST(Rigidbody, FrozenAxesIgnoreTheirPartOfEverySetVelocity) {
    PhysicsFixture f;
    Rigidbody& ball = make_ball(f.engine, "Ball", {0.0f, 5.0f, 0.0f});
    ball.set_constraints(RigidbodyConstraints::FreezePositionY |
                         RigidbodyConstraints::FreezeRotation);
    ball.set_velocity({2.0f, 7.0f, 0.0f});
    ball.set_angular_velocity({1.0f, 1.0f, 1.0f});
    f.simulate(1.0f);
    EXPECT_NEAR(ball.transform().position().x, 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(ball.transform().position().y, 5.0f);
    EXPECT_EQ(ball.angular_velocity(), Vec3(0.0f));
}

struct ForceCase {
    ForceMode mode;
    bool every_step; // a continuous force is added each physics step
    Vec3 value;
    Vec3 expected_velocity; // after 1 s on a 2 kg ball without gravity
};

class RigidbodyForce : public ::testing::TestWithParam<ForceCase> {};

// Continuous modes are fed by a pusher on every step, one-off modes by a single call, and both are
// judged by the speed after one second.
TEST_P(RigidbodyForce, ChangesVelocityAsItsModeSays) {
    const ForceCase c = GetParam();
    PhysicsFixture f;
    Rigidbody& ball = make_ball(f.engine, "Ball", {0.0f, 20.0f, 0.0f}, false, 2.0f);
    if (c.every_step) {
        // A behaviour has its first physics step in the frame after it was added.
        auto& pusher = ball.game_object().add<Pusher>();
        // Spends the step in which the pusher does not yet run while its force is still zero, so
        // the second measured below has the push in each of its steps.
        f.steps(1);
        pusher.force = c.value;
        pusher.mode = c.mode;
    } else {
        ball.add_force(c.value, c.mode);
    }
    f.simulate(1.0f);
    EXPECT_NEAR(glm::length(ball.velocity() - c.expected_velocity), 0.0f, 1e-4f);
}

// The 2 kg mass separates the modes: force gives 10 / 2 * 1 s = 5 and impulse 4 / 2 = 2, while
// acceleration and velocity change ignore mass and give 3 and 1.5.
INSTANTIATE_TEST_SUITE_P(
    Modes, RigidbodyForce,
    ::testing::Values(
        ForceCase{ForceMode::Force, true, {10.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}},
        ForceCase{ForceMode::Acceleration, true, {0.0f, 3.0f, 0.0f}, {0.0f, 3.0f, 0.0f}},
        ForceCase{ForceMode::Impulse, false, {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 2.0f}},
        ForceCase{ForceMode::VelocityChange, false, {1.5f, 0.0f, 0.0f}, {1.5f, 0.0f, 0.0f}}));

// Writing to the transform places the body anew. The jump of about 50 m within one step must not
// be turned into speed.
TEST(Rigidbody, MovingTheTransformTeleportsAndKeepsTheVelocity) {
    PhysicsFixture f;
    Rigidbody& ball = make_ball(f.engine, "Ball", {0.0f, 20.0f, 0.0f}, false);
    ball.set_velocity({1.0f, 0.0f, 0.0f});
    f.steps(10);
    ball.transform().set_position({50.0f, 10.0f, 0.0f});
    f.steps(1);
    // The new place plus one step of the old motion: 50 + 1 * 0.02.
    EXPECT_NEAR(ball.transform().position().x, 50.02f, 1e-4f);
    EXPECT_FLOAT_EQ(ball.transform().position().y, 10.0f);
    EXPECT_NEAR(ball.velocity().x, 1.0f, 1e-6f);
}

// A kinematic body is moved by its transform alone, yet it must report the speed this amounts to
// and shove what stands in front of it.
TEST(Rigidbody, KinematicBodyFollowsItsTransformAndPushesDynamicBodies) {
    PhysicsFixture f;
    Rigidbody* pusher = nullptr;
    f.engine.build([&] {
        GameObject& o = f.engine.create_object("Bulldozer");
        o.transform().set_position({-3.0f, 1.0f, 0.0f});
        o.add<BoxCollider>().set_size({1.0f, 2.0f, 4.0f});
        pusher = &o.add<Rigidbody>();
        pusher->set_kinematic(true);
    });
    Rigidbody* crate = nullptr;
    f.engine.build([&] {
        GameObject& o = f.engine.create_object("Crate");
        o.transform().set_position({0.0f, 0.5f, 0.0f});
        o.add<BoxCollider>();
        crate = &o.add<Rigidbody>();
        crate->set_mass(10.0f);
    });
    // Lets the crate settle on the ground before the blade starts moving.
    f.simulate(0.5f);
    for (int i = 0; i < 150; ++i) {
        // Moves in steps of 0.04 m, not in one jump, so that the motion amounts to 2 m/s. After
        // 150 steps that is 6 m, from -3 to 3.
        pusher->transform().set_position(pusher->transform().position() +
                                         Vec3(2.0f * kDt, 0.0f, 0.0f));
        f.steps(1);
    }
    EXPECT_NEAR(pusher->transform().position().x, 3.0f, 1e-3f);
    EXPECT_NEAR(pusher->transform().position().y, 1.0f, 1e-6f); // no gravity on a kinematic body
    EXPECT_NEAR(pusher->velocity().x, 2.0f, 1e-2f);
    // The blade's face ends at x = 3.5, so a crate pushed ahead of it lies well beyond this limit.
    EXPECT_GT(crate->transform().position().x, 2.5f); // shoved ahead of the blade
}

TEST(Rigidbody, ALowCentreOfMassRightsATiltedPost) {
    // A 1 x 4 x 1 m post standing on the ground, tilted 30 degrees: with the mass in its middle it
    // topples; with the mass at its foot it swings back upright.
    for (const float com_y : {0.0f, -1.8f}) {
        // A fresh world for each pass, so the first post cannot influence the second.
        PhysicsFixture f;
        Rigidbody* rb = nullptr;
        f.engine.build([&] {
            GameObject& o = f.engine.create_object("Post");
            o.transform().set_position({0.0f, 2.0f, 0.0f});
            o.transform().set_euler_angles({0.0f, 0.0f, 30.0f});
            o.add<BoxCollider>().set_size({1.0f, 4.0f, 1.0f});
            rb = &o.add<Rigidbody>();
            // Relative to the middle of the post, so -1.8 is 0.2 m above its foot. The post tips
            // over once the tilt exceeds atan(0.5 / height of the mass): about 14 degrees for the
            // middle and 68 for the foot, with 30 in between.
            rb->set_center_of_mass({0.0f, com_y, 0.0f});
        });
        f.simulate(4.0f);
        // The cosine of the tilt: near 0 when the post lies flat, while 0.99 allows about 8
        // degrees.
        const float upright = rb->transform().up().y;
        std::printf("centre of mass %.1f m: up axis y %.3f\n", static_cast<double>(com_y),
                    static_cast<double>(upright));
        EXPECT_TRUE(com_y == 0.0f ? upright < 0.2f : upright > 0.99f) << "up axis y " << upright;
    }
}

// A refused mass is logged and the old one stays in force.
TEST(Rigidbody, MassMustBePositive) {
    PhysicsFixture f;
    Rigidbody& ball = make_ball(f.engine, "Ball", {0.0f, 20.0f, 0.0f}, true, 3.0f);
    for (float bad : {0.0f, -1.0f, std::nanf("")}) {
        // Cleared for each value, so a message left by the previous one cannot satisfy the check.
        f.engine.log().clear();
        ball.set_mass(bad);
        EXPECT_FLOAT_EQ(ball.mass(), 3.0f);
        EXPECT_TRUE(f.engine.log().contains("mass must be a positive number"));
    }
}

// The world's gravity is changed after both balls exist and must still reach the falling one: 20
// m/s² for 1 s gives 20 m/s. From 50 m up it falls only about 10 m, so the ground plays no part.
TEST(Rigidbody, GravityIsTheWorldsAndCanBeSwitchedOffPerBody) {
    PhysicsFixture f;
    Rigidbody& falling = make_ball(f.engine, "Falling", {0.0f, 50.0f, 0.0f});
    Rigidbody& floating = make_ball(f.engine, "Floating", {5.0f, 50.0f, 0.0f}, false);
    f.world.set_gravity({0.0f, -20.0f, 0.0f});
    f.simulate(1.0f);
    EXPECT_NEAR(falling.velocity().y, -20.0f, 1e-3f);
    EXPECT_FLOAT_EQ(floating.transform().position().y, 50.0f);
}

} // namespace
} // namespace siren

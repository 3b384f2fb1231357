// Trigger and collision events: once per pair start, named after the colliders' own objects.

#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "platform/scene/game_object.h"
#include "support/contact_recorder.h"
#include "support/physics_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace siren {
namespace {

using testkit::ContactRecord;
using testkit::ContactRecorder;
using testkit::PhysicsFixture;
using Kind = ContactRecord::Kind;

// A trigger box and a body of two tagged child boxes flying through it without gravity.
struct TriggerScene {
    // Owns the world and the objects that the raw pointers below refer to, so those pointers are
    // good only while the scene lives and the object in question has not been destroyed.
    PhysicsFixture f;
    ContactRecorder* zone = nullptr;
    ContactRecorder* probe = nullptr; // on the body's root
    ContactRecorder* front = nullptr; // on the front child collider's object
    Rigidbody* body = nullptr;

    // The probe's boxes reach from 0.25 to 0.75 m ahead of and behind its root. With the zone
    // starting at x = 8, the front box enters when the root is at 7.25 and the back one at 8.25,
    // so at 10 m/s the entries are 0.1 s apart and their order is certain.
    TriggerScene() {
        f.engine.build([&] {
            GameObject& z = f.engine.create_object("Zone");
            z.transform().set_position({10.0f, 2.0f, 0.0f});
            z.add<BoxCollider>().set_size(Vec3(4.0f));
            z.get<BoxCollider>()->set_trigger(true);
            zone = &z.add<ContactRecorder>();

            GameObject& root = f.engine.create_object("Probe");
            root.transform().set_position({0.0f, 2.0f, 0.0f});
            body = &root.add<Rigidbody>();
            // Nothing holds the probe up, so with gravity on it would fall out of the zone's path
            // before reaching it.
            body->set_use_gravity(false);
            // The root has no collider of its own; whatever this recorder hears comes from the
            // child boxes.
            probe = &root.add<ContactRecorder>();
            GameObject& fr = f.engine.create_object("Front", &root.transform());
            fr.set_tag("Player");
            fr.transform().set_local_position({0.5f, 0.0f, 0.0f});
            fr.add<BoxCollider>().set_size(Vec3(0.5f));
            front = &fr.add<ContactRecorder>();
            GameObject& bk = f.engine.create_object("Back", &root.transform());
            bk.set_tag("Rear");
            bk.transform().set_local_position({-0.5f, 0.0f, 0.0f});
            bk.add<BoxCollider>().set_size(Vec3(0.5f));
        });
    }
};

// Events are counted per pair of colliders, not per body: one body with two boxes gives the zone
// two entries and two exits.
TEST(TriggerEvents, EachEnteringColliderFiresOneEntryAndOneExitNamingItsOwnObject) {
    TriggerScene s;
    const Vec3 v{10.0f, 0.0f, 0.0f};
    s.body->set_velocity(v);
    s.f.simulate(3.0f); // from x = 0 to x = 30, through the zone at 8..12

    EXPECT_EQ(s.zone->count(Kind::TriggerEnter), 2u);
    EXPECT_EQ(s.zone->count(Kind::TriggerEnter, "Front"), 1u);
    EXPECT_EQ(s.zone->count(Kind::TriggerEnter, "Back"), 1u);
    EXPECT_EQ(s.zone->count(Kind::TriggerExit), 2u);
    // Stops the test before the first record is read from an empty list.
    ASSERT_FALSE(s.zone->records.empty());
    EXPECT_EQ(s.zone->records[0].other_object, "Front"); // the front box reaches the zone first
    EXPECT_EQ(s.zone->records[0].other_tag, "Player");
    // Goes through entries and exits alike, so an exit must carry the right tag too.
    for (const auto& r : s.zone->records) {
        if (r.other_object == "Back") {
            EXPECT_EQ(r.other_tag, "Rear");
        }
    }
    // The body's object hears every pair of its colliders; the child only its own.
    EXPECT_EQ(s.probe->count(Kind::TriggerEnter, "Zone"), 2u);
    EXPECT_EQ(s.front->count(Kind::TriggerEnter, "Zone"), 1u);
    EXPECT_EQ(s.front->count(Kind::TriggerExit, "Zone"), 1u);
    // A pair with a trigger in it is reported only through trigger events.
    EXPECT_EQ(s.zone->count(Kind::CollisionEnter), 0u);

    // A trigger never pushes: the velocity is untouched to the bit.
    const Vec3 after = s.body->velocity();
    // Compares bytes, which is stricter than ==: even a change from 0.0 to -0.0 in an untouched
    // axis would fail.
    EXPECT_EQ(std::memcmp(&after, &v, sizeof v), 0);
    EXPECT_FLOAT_EQ(s.body->transform().position().y, 2.0f);
}

// An exit must clear the pair, or the second pass would find it still recorded as touching and
// stay silent.
TEST(TriggerEvents, LeavingAndEnteringAgainFiresAgain) {
    TriggerScene s;
    s.body->set_velocity({10.0f, 0.0f, 0.0f});
    s.f.simulate(3.0f);
    // The probe is at x = 30 by now, so 3 s at this speed bring it back to 0 through the whole
    // zone.
    s.body->set_velocity({-10.0f, 0.0f, 0.0f});
    s.f.simulate(3.0f);
    EXPECT_EQ(s.zone->count(Kind::TriggerEnter, "Front"), 2u);
    EXPECT_EQ(s.zone->count(Kind::TriggerEnter, "Back"), 2u);
    EXPECT_EQ(s.zone->count(Kind::TriggerExit), 4u);
    // On the way back the rear box leads.
    EXPECT_EQ(s.zone->records[4].other_object, "Back");
}

// Guards against two mistakes: firing again on every step of an overlap, and taking a sleeping
// body for one that has left.
TEST(TriggerEvents, StayingInsideFiresNothingMoreEvenAsleep) {
    TriggerScene s;
    s.body->set_velocity({10.0f, 0.0f, 0.0f});
    s.f.simulate(1.0f); // x = 10: both boxes inside
    s.body->set_velocity(Vec3(0.0f));
    s.f.simulate(4.0f); // long enough for the body to fall asleep
    EXPECT_TRUE(s.body->is_sleeping());
    EXPECT_EQ(s.zone->count(Kind::TriggerEnter), 2u);
    EXPECT_EQ(s.zone->count(Kind::TriggerExit), 0u);
}

// Destroying the root takes both child boxes out of the zone, and the zone is told nothing about
// it. Code that counts entries against exits cannot rely on an exit here.
TEST(TriggerEvents, ADestroyedColliderLeavesWithoutAnExit) {
    TriggerScene s;
    s.body->set_velocity({10.0f, 0.0f, 0.0f});
    s.f.simulate(1.0f);
    // From here on only the zone and the world are read, because the body, probe and front
    // pointers belonged to the destroyed objects.
    s.f.engine.destroy(s.body->game_object());
    s.f.simulate(1.0f);
    EXPECT_EQ(s.zone->count(Kind::TriggerEnter), 2u);
    EXPECT_EQ(s.zone->count(Kind::TriggerExit), 0u);
    // The ground and the zone remain, which shows that objects without a rigidbody are not
    // counted.
    EXPECT_EQ(s.f.world.body_count(), 0u);
}

// Here the trigger sits on the moving side and the solid is static. Both sides must still hear of
// the pair, and the wall must not stop the drone.
TEST(TriggerEvents, ATriggerOnAMovingBodyMeetsStaticSolidsWithoutTouchingThem) {
    PhysicsFixture f;
    ContactRecorder* sensor = nullptr;
    ContactRecorder* wall = nullptr;
    Rigidbody* body = nullptr;
    f.engine.build([&] {
        GameObject& w = f.engine.create_object("Wall");
        w.transform().set_position({10.0f, 2.0f, 0.0f});
        w.add<BoxCollider>().set_size({1.0f, 4.0f, 4.0f});
        wall = &w.add<ContactRecorder>();

        GameObject& root = f.engine.create_object("Drone");
        root.transform().set_position({0.0f, 2.0f, 0.0f});
        body = &root.add<Rigidbody>();
        body->set_use_gravity(false);
        GameObject& s = f.engine.create_object("Sensor", &root.transform());
        // This is the drone's only collider, so nothing solid can hit the wall. With the default
        // radius of 0.5 and the wall from 9.5 to 10.5, the overlap lasts from x = 9 to x = 11.
        s.add<SphereCollider>().set_trigger(true);
        sensor = &s.add<ContactRecorder>();
    });
    body->set_velocity({10.0f, 0.0f, 0.0f});
    f.simulate(2.0f);
    EXPECT_EQ(sensor->count(Kind::TriggerEnter, "Wall"), 1u);
    EXPECT_EQ(wall->count(Kind::TriggerEnter, "Sensor"), 1u);
    EXPECT_EQ(sensor->count(Kind::TriggerExit, "Wall"), 1u);
    EXPECT_NEAR(body->transform().position().x, 20.0f, 1e-3f); // flew straight through
}

// Here height is the gap under the ball: its centre starts one radius higher, so it falls exactly
// that far before touching the ground. The recorder comes back through the reference parameter
// and, like the body, belongs to the engine.
Rigidbody& drop_ball(PhysicsFixture& f, float height, float restitution,
                     ContactRecorder*& recorder) {
    Rigidbody* rb = nullptr;
    f.engine.build([&] {
        GameObject& o = f.engine.create_object("Ball");
        o.transform().set_position({0.0f, height + 0.5f, 0.0f});
        o.add<SphereCollider>().set_restitution(restitution);
        rb = &o.add<Rigidbody>();
        recorder = &o.add<ContactRecorder>();
    });
    return *rb;
}

// Checks both views of a single contact. Each side sees the other's velocity relative to its own,
// so the two records mirror each other in sign.
TEST(CollisionEvents, ADroppedBallFiresOneEntryWithItsImpactVelocity) {
    PhysicsFixture f;
    ContactRecorder* ball = nullptr;
    drop_ball(f, 5.0f, 0.0f, ball);
    // Added before the first step so that the ground does not miss the impact, which comes about
    // one second in.
    auto& ground = f.ground.add<ContactRecorder>();
    f.simulate(3.0f);

    ASSERT_EQ(ball->count(Kind::CollisionEnter), 1u);
    ASSERT_EQ(ground.count(Kind::CollisionEnter), 1u);
    const ContactRecord& hit = ball->records[0];
    // Speed after a free fall of h metres is sqrt(2 g h), here about 9.9 m/s. One 0.02 s step
    // changes it by about 0.2, which the tolerance of 0.25 below covers.
    const float expected = std::sqrt(2.0f * 9.81f * 5.0f);
    std::printf("impact: relative velocity %.3f m/s (free fall from 5 m: %.3f)\n",
                static_cast<double>(hit.relative_velocity.y), static_cast<double>(expected));
    EXPECT_EQ(hit.other_object, "Ground");
    EXPECT_NEAR(hit.relative_velocity.y, expected, 0.25f); // the ground approaches the ball upward
    EXPECT_GE(hit.contact_count, 1u);
    EXPECT_NEAR(hit.first_normal.y, 1.0f, 1e-3f); // from the ground toward the ball
    const ContactRecord& seen = ground.records[0];
    EXPECT_EQ(seen.other_object, "Ball");
    EXPECT_NEAR(seen.relative_velocity.y, -hit.relative_velocity.y, 1e-5f);
    EXPECT_NEAR(seen.first_normal.y, -1.0f, 1e-3f);
    // Both sides must be told of the contact in the same physics step.
    EXPECT_EQ(seen.step, hit.step);
}

// A bounce ends the contact, so the next touchdown has to count as a new pair start.
TEST(CollisionEvents, ABouncingBallFiresOncePerTouchdown) {
    PhysicsFixture f;
    // Both surfaces are made bouncy, the ground here and the ball in the call below.
    f.ground.get<BoxCollider>()->set_restitution(0.9f);
    ContactRecorder* ball = nullptr;
    drop_ball(f, 5.0f, 0.9f, ball);
    f.simulate(6.0f);
    const std::size_t n = ball->count(Kind::CollisionEnter);
    std::printf("touchdowns in 6 s: %zu\n", n);
    ASSERT_GE(n, 3u);
    // The entry count is used as an index into all records, which holds only while the ball
    // records nothing but collision entries.
    for (std::size_t i = 1; i < n; ++i) {
        EXPECT_GT(ball->records[i].step, ball->records[i - 1].step + 5); // a flight between each
        // Restitution is below 1, so each landing must be slower than the one before.
        EXPECT_LT(ball->records[i].relative_velocity.y, ball->records[i - 1].relative_velocity.y);
    }
}

// The bumper's front is 1.75 m ahead of the root and the cabin's only 0.5 m, so the bumper meets
// the wall face at z = 9.5 first, after about 0.97 s.
TEST(CollisionEvents, TheChildColliderThatHitIsNamed) {
    PhysicsFixture f;
    ContactRecorder* wall = nullptr;
    ContactRecorder* car = nullptr;
    Rigidbody* body = nullptr;
    f.engine.build([&] {
        GameObject& w = f.engine.create_object("Wall");
        w.transform().set_position({0.0f, 2.0f, 10.0f});
        w.add<BoxCollider>().set_size({6.0f, 4.0f, 1.0f});
        wall = &w.add<ContactRecorder>();

        GameObject& root = f.engine.create_object("Cart");
        root.transform().set_position({0.0f, 2.0f, 0.0f});
        body = &root.add<Rigidbody>();
        body->set_use_gravity(false);
        car = &root.add<ContactRecorder>();
        GameObject& cabin = f.engine.create_object("Cabin", &root.transform());
        cabin.add<BoxCollider>();
        GameObject& bumper = f.engine.create_object("Bumper", &root.transform());
        bumper.transform().set_local_position({0.0f, 0.0f, 1.5f});
        bumper.add<BoxCollider>().set_size({2.0f, 0.5f, 0.5f});
    });
    body->set_velocity({0.0f, 0.0f, 8.0f});
    f.simulate(2.0f);
    ASSERT_EQ(wall->count(Kind::CollisionEnter), 1u);
    // The wall is given the name of the child that touched it, not that of the cart, whose root
    // holds the rigidbody.
    EXPECT_EQ(wall->records[0].other_object, "Bumper");
    // Seen from the resting wall, the cart approaches at its own speed, so the sign is positive.
    EXPECT_NEAR(wall->records[0].relative_velocity.z, 8.0f, 0.2f);
    EXPECT_EQ(car->count(Kind::CollisionEnter, "Wall"), 1u);
}

} // namespace
} // namespace siren

// The test sedan on flat ground: acceleration, steering, brakes, handbrake, suspension,
// determinism.

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/game_object.h"
#include "support/physics_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace siren {
namespace {

using testkit::PhysicsFixture;
// One physics step, 0.02 s. The loops below count steps and multiply by this to get seconds.
constexpr float kDt = PhysicsFixture::kStep;
// Full-throttle runs of up to 30 s cover hundreds of metres, so the ground has to be very large.
constexpr float kGroundSize = 4000.0f;

// Makes the promotion of float arguments to double in the printf calls explicit.
double d(float v) {
    return static_cast<double>(v);
}

// A settled car on a big flat ground.
struct CarScene {
    // Must stay ahead of car, which refers to an object spawned by this fixture.
    PhysicsFixture f{kGroundSize};
    CarController& car = f.spawn_car();
    // One second lets the suspension come to rest, so each test starts from a still car.
    CarScene() { f.simulate(1.0f); }

    void drive(const DriveInput& in, float seconds) {
        // The input holds until the next set_input. After accelerate_to() returns the throttle is
        // therefore still fully open, and a test has to set its own input before it steps on.
        car.set_input(in);
        f.simulate(seconds);
    }
    // Full throttle until the speed is reached; returns the time it took (or -1).
    float accelerate_to(float kmh, float max_seconds = 30.0f) {
        DriveInput in;
        in.throttle = 1.0f;
        car.set_input(in);
        // The time is counted in whole steps, so the result is a multiple of 0.02 s and never 0.
        for (int i = 1; i <= static_cast<int>(max_seconds / kDt); ++i) {
            f.steps(1);
            if (car.speed_kmh() >= kmh) return static_cast<float>(i) * kDt;
        }
        // The limit ran out first. Callers that depend on the speed check for a positive result.
        return -1.0f;
    }
    float height() const { return car.transform().position().y; }
};

TEST(CarController, ReachesOneHundredInAPlausibleTimeShiftingUp) {
    CarScene s;
    int top_gear = 0;
    DriveInput in;
    in.throttle = 1.0f;
    s.car.set_input(in);
    float t = -1.0f;
    // 1500 steps are 30 s. If 100 km/h is never reached, t stays at -1 and the lower bound below
    // fails.
    for (int i = 1; i <= 1500 && t < 0.0f; ++i) {
        s.f.steps(1);
        // Keeps the highest gear seen on the way.
        top_gear = std::max(top_gear, s.car.gear());
        if (s.car.speed_kmh() >= 100.0f) t = static_cast<float>(i) * kDt;
    }
    std::printf("0-100 km/h: %.2f s, in gear %d at %.0f rpm\n", d(t), top_gear,
                d(s.car.engine_rpm()));
    EXPECT_GE(t, 6.0f);
    EXPECT_LE(t, 10.0f);
    EXPECT_GE(top_gear, 3);
    EXPECT_GT(s.car.wheel(WheelPosition::RearLeft)->rpm(), 0.0f);
    EXPECT_NEAR(s.car.transform().position().x, 0.0f, 0.05f); // straight ahead
}

TEST(CarController, TopSpeedIsLimited) {
    CarScene s;
    // 300 km/h is a target the car is not expected to reach, so the call runs for its full 25 s
    // and its result is not needed.
    s.accelerate_to(300.0f, 25.0f);
    std::printf("top speed after 25 s: %.1f km/h\n", d(s.car.speed_kmh()));
    EXPECT_LE(s.car.speed_kmh(), s.car.settings().top_speed_kmh + 1.0f);
    // The lower bound matters as much as the upper one: a car too weak to get near its limit would
    // pass the first check alone.
    EXPECT_GE(s.car.speed_kmh(), s.car.settings().top_speed_kmh - 10.0f);
}

class CarSteering : public ::testing::TestWithParam<float> {};

// Multiplying by steer lets one set of checks serve both directions: a left turn with yaw -25 and
// steer -1 gives 25, just as a right turn does.
TEST_P(CarSteering, TurnsTowardTheInput) {
    const float steer = GetParam();
    CarScene s;
    s.accelerate_to(50.0f);
    DriveInput in;
    in.throttle = 0.3f;
    in.steer = steer;
    s.drive(in, 1.0f);
    // Brings the heading into a signed range, so that 335 degrees counts as -25. Without it a left
    // turn would look like a large right turn.
    const float yaw = delta_angle(0.0f, s.car.transform().euler_angles().y);
    std::printf("steer %+.1f: yaw %+.1f deg after 1 s, x %+.2f m, wheel angle %+.1f deg\n",
                d(steer), d(yaw), d(s.car.transform().position().x),
                d(s.car.wheel(WheelPosition::FrontLeft)->steer_angle()));
    // Positive input turns right: the yaw grows and the car drifts toward +X.
    EXPECT_GT(yaw * steer, 20.0f);
    EXPECT_GT(s.car.transform().position().x * steer, 1.0f);
    EXPECT_GT(s.car.wheel(WheelPosition::FrontRight)->steer_angle() * steer, 0.0f);
    // Only the front axle steers.
    EXPECT_EQ(s.car.wheel(WheelPosition::RearRight)->steer_angle(), 0.0f);
    // At speed the wheels turn less than at a standstill.
    EXPECT_LT(std::fabs(s.car.steer_angle()), s.car.settings().max_steer_angle);
}

INSTANTIATE_TEST_SUITE_P(Directions, CarSteering, ::testing::Values(1.0f, -1.0f));

TEST(CarController, BrakesStopTheCar) {
    CarScene s;
    // A result of -1 would mean the car never got to 100 km/h and the braking figures would be
    // worthless.
    ASSERT_GT(s.accelerate_to(100.0f), 0.0f);
    const float start = s.car.transform().position().z;
    DriveInput in;
    in.brake = 1.0f;
    s.car.set_input(in);
    float t = -1.0f;
    // The loop ends as soon as the car is below 0.5 km/h. Holding the brake longer would select
    // reverse, as the next test shows, and change the distance.
    for (int i = 1; i <= 500 && t < 0.0f; ++i) {
        s.f.steps(1);
        if (s.car.speed_kmh() < 0.5f) t = static_cast<float>(i) * kDt;
    }
    const float distance = s.car.transform().position().z - start;
    // The mean deceleration is v * v / (2 * distance). From 27.8 m/s, stopping in 35 m takes about
    // 11 m/s2, or 1.1 g, and stopping in 70 m takes half of that.
    std::printf("100-0 km/h: %.2f s over %.1f m (%.2f g)\n", d(t), d(distance),
                d((100.0f / 3.6f) * (100.0f / 3.6f) / (2.0f * distance) / 9.81f));
    EXPECT_GT(t, 0.0f);
    EXPECT_LT(t, 5.0f);
    EXPECT_GT(distance, 35.0f); // no more than about 1.1 g
    EXPECT_LT(distance, 70.0f);
}

TEST(CarController, BrakeHeldAtAStandstillSelectsReverse) {
    CarScene s;
    DriveInput in;
    in.brake = 1.0f;
    s.drive(in, 3.0f);
    // Gear -1 is reverse. The brake input now drives the car backwards, which the speed and
    // position below confirm.
    EXPECT_EQ(s.car.gear(), -1);
    EXPECT_LT(s.car.forward_speed(), -1.0f);
    EXPECT_LT(s.car.transform().position().z, -1.0f);
    s.drive(DriveInput{1.0f, 0.0f, 0.0f, false}, 3.0f); // gas brakes, then drives forward again
    EXPECT_EQ(s.car.gear(), 1);
    EXPECT_GT(s.car.forward_speed(), 1.0f);
}

// Largest sideways speed of the rear axle while turning for 1.5 s from 60 km/h.
struct Slide {
    // In m/s, while yaw_rate is in rad/s. Both are magnitudes, so the direction of the turn does
    // not matter.
    float rear_slip = 0.0f;
    float yaw_rate = 0.0f;
};
// Runs the same turn in a fresh scene with or without the handbrake, so the two results differ
// only through it. The throttle is zero during the turn.
Slide turn_from_60(bool handbrake) {
    CarScene s;
    s.accelerate_to(60.0f);
    DriveInput in;
    in.steer = 0.5f;
    in.handbrake = handbrake;
    s.car.set_input(in);
    Slide out;
    // 75 steps of 0.02 s are the 1.5 s.
    for (int i = 0; i < 75; ++i) {
        s.f.steps(1);
        const Rigidbody* rb = s.car.rigidbody();
        // A point 1.35 m behind the car's origin, at the rear axle. The speed is taken there and
        // not at the centre, so the part that comes from the body's rotation is included.
        const Vec3 rear = s.car.transform().transform_point({0.0f, 0.0f, -1.35f});
        out.rear_slip =
            std::max(out.rear_slip,
                     std::fabs(glm::dot(rb->point_velocity(rear), s.car.transform().right())));
        out.yaw_rate = std::max(out.yaw_rate, std::fabs(rb->angular_velocity().y));
    }
    return out;
}

TEST(CarController, HandbrakeMakesTheRearSlide) {
    const Slide grip = turn_from_60(false);
    const Slide slide = turn_from_60(true);
    std::printf("turn at 60 km/h: rear slip %.2f m/s, yaw rate %.2f rad/s; with handbrake %.2f "
                "m/s, %.2f rad/s\n",
                d(grip.rear_slip), d(grip.yaw_rate), d(slide.rear_slip), d(slide.yaw_rate));
    // The limits are ratios to the run with grip, so they need no fixed slip or yaw values.
    EXPECT_GT(slide.rear_slip, 3.0f * grip.rear_slip);
    EXPECT_GT(slide.yaw_rate, 1.5f * grip.yaw_rate);
}

TEST(CarController, DroppedFromOneMetreItSettlesWithoutJitterOrSinking) {
    PhysicsFixture f;
    CarController& car = f.spawn_car({0.0f, 1.48f, 0.0f}); // wheels 1 m above the ground
    // The drop has 3 s to die down before anything is measured.
    f.simulate(3.0f);
    // Starts lo above and hi below any real height, so the first sample sets both.
    float lo = 1e9f;
    float hi = -1e9f;
    for (int i = 0; i < 100; ++i) {
        f.steps(1);
        lo = std::min(lo, car.transform().position().y);
        hi = std::max(hi, car.transform().position().y);
    }
    const float chassis_bottom = car.game_object().get_in_children<BoxCollider>()->bounds().min().y;
    std::printf("settled at %.4f m (band %.5f m), chassis bottom %.3f m above ground\n", d(hi),
                d(hi - lo), d(chassis_bottom));
    // The height is sampled over 100 steps, or 2 s. A spread under 1 mm means the car neither
    // bounces nor slowly sinks.
    EXPECT_LT(hi - lo, 1e-3f);
    EXPECT_NEAR(hi, 0.478f, 0.02f); // sag g / (4 k / m) = 0.111 m below the 0.30 m rest length
    EXPECT_GT(chassis_bottom, 0.25f);
    EXPECT_LT(glm::length(car.rigidbody()->velocity()), 0.01f);
    for (WheelCollider* w : car.wheels())
        EXPECT_TRUE(w->is_grounded());
}

// The sag under the car's weight stays the same, so the body should rise or drop by as much as the
// distance changes: 0.10 m either way from the starting 0.30.
TEST(CarController, SuspensionDistanceSetAtRunTimeChangesTheRideHeight) {
    CarScene s;
    s.f.simulate(1.0f);
    const float h0 = s.height();
    CarSceneManager& cars = s.f.engine.service<CarSceneManager>();
    // Front and rear are changed together, so the body stays level and its height can be compared
    // directly.
    cars.set_front_suspension_distance(&s.car, 0.40f);
    cars.set_rear_suspension_distance(&s.car, 0.40f);
    s.f.simulate(2.0f);
    const float h1 = s.height();
    // Goes straight from 0.40 to 0.20, while the result is still compared with the height at 0.30.
    cars.set_front_suspension_distance(&s.car, 0.20f);
    cars.set_rear_suspension_distance(&s.car, 0.20f);
    s.f.simulate(2.0f);
    const float h2 = s.height();
    std::printf("ride height: %.4f m at 0.30, %.4f m at 0.40, %.4f m at 0.20\n", d(h0), d(h1),
                d(h2));
    EXPECT_NEAR(h1 - h0, 0.10f, 0.01f);
    EXPECT_NEAR(h2 - h0, -0.10f, 0.01f);
}

TEST(CarController, WheelRaysLookThroughTriggers) {
    CarScene s;
    const float h0 = s.height();
    s.f.engine.build([&] {
        GameObject& slab = s.f.engine.create_object("Checkpoint");
        // The slab is 0.05 thick and centred at 0.2, so its top is at 0.225, between the ground
        // and the chassis. A wheel ray that stopped on it would lift the car.
        slab.transform().set_position({0.0f, 0.2f, 0.0f});
        slab.add<BoxCollider>().set_size({20.0f, 0.05f, 20.0f});
        slab.get<BoxCollider>()->set_trigger(true);
    });
    s.f.simulate(1.0f);
    EXPECT_NEAR(s.height(), h0, 1e-3f);
    WheelHit hit;
    ASSERT_TRUE(s.car.wheel(WheelPosition::FrontLeft)->get_ground_hit(hit));
    // The unchanged height could have other causes, so the object that the ray hit is checked as
    // well.
    EXPECT_EQ(&hit.collider->game_object(), &s.f.ground);
}

TEST(CarController, AStoppedEngineDoesNotDrive) {
    CarScene s;
    s.car.stop_engine();
    s.drive(DriveInput{1.0f, 0.0f, 0.0f, false}, 3.0f);
    EXPECT_LT(s.car.speed_kmh(), 1.0f);
    EXPECT_EQ(s.car.engine_rpm(), 0.0f);
    EXPECT_FALSE(s.car.is_engine_running());
    // No new input is set: the full throttle from before is still held, so starting the engine
    // alone has to get the car moving.
    s.car.start_engine();
    s.f.simulate(2.0f);
    EXPECT_GT(s.car.speed_kmh(), 20.0f);
}

TEST(CarController, FindsItsWheelsByPosition) {
    CarScene s;
    const std::vector<WheelCollider*>& wheels = s.car.wheels();
    ASSERT_EQ(wheels.size(), 4u);
    // The order is front left, front right, rear left, rear right, and the index equals the
    // WheelPosition value. So 0 and 1 are the front wheels, and 2 is on the left.
    const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(wheels[static_cast<std::size_t>(i)]->game_object().name(), names[i]);
        EXPECT_EQ(s.car.wheel(static_cast<WheelPosition>(i)), wheels[static_cast<std::size_t>(i)]);
    }
    EXPECT_TRUE(s.car.is_front_wheel(1));
    EXPECT_FALSE(s.car.is_front_wheel(2));
    EXPECT_TRUE(s.car.is_left_wheel(2));
}

TEST(CarController, WheelModelsFollowSuspensionSpinAndMirroredCamber) {
    CarScene s;
    // Only the front axle is changed, so the rear wheels serve as the comparison with no lean.
    s.f.engine.service<CarSceneManager>().set_front_camber(&s.car, -8.0f);
    // The models are read after a step, since they have to take up the new camber first.
    s.f.steps(1);
    for (std::size_t i = 0; i < 4; ++i) {
        const Transform& pivot = s.car.wheel_pivot(i)->transform();
        const WheelCollider& w = *s.car.wheels()[i];
        EXPECT_NEAR(glm::length(pivot.position() - w.wheel_center()), 0.0f, 1e-4f);
        // For -8 degrees the expected lean is sin(8) = 0.139: plus for the left wheel and minus
        // for the right one, so both tops point to the middle of the car.
        const float lean = pivot.up().x; // sideways lean of the wheel's top
        // Front wheels, negative camber: the tops lean toward the car. The rear stays upright.
        const float expected =
            i < 2 ? (s.car.is_left_wheel(i) ? 1.0f : -1.0f) * std::sin(8.0f * kDegToRad) : 0.0f;
        EXPECT_NEAR(lean, expected, 1e-3f);
    }
    // Rolling turns the models about their axles.
    const Quat before = s.car.wheel_pivot(2)->transform().local_rotation();
    s.drive(DriveInput{0.5f, 0.0f, 0.0f, false}, 0.5f);
    // The dot product of two unit quaternions is the cosine of half the angle between them, so
    // 0.999 means a turn of about 5 degrees. The absolute value is needed because q and -q are the
    // same rotation.
    EXPECT_LT(std::fabs(glm::dot(before, s.car.wheel_pivot(2)->transform().local_rotation())),
              0.999f);
}

// Scripted drive with every input in turn; returns the pose after every step.
std::vector<float> scripted_drive() {
    // Each call builds its own world, so a second run cannot pick up contacts or speeds left by
    // the first.
    PhysicsFixture f{kGroundSize};
    // Starts above the resting height and turned by 30 degrees, so the fall and movement along
    // both ground axes are part of the comparison.
    CarController& car = f.spawn_car({0.0f, 0.7f, 0.0f}, angle_axis(30.0f, kUp));
    std::vector<float> poses;
    // The values are throttle, brake, steer and handbrake, in that order. Each entry is held for
    // 100 steps, or 2 s, so the whole drive takes 12 s.
    const DriveInput script[] = {{1.0f, 0.0f, 0.0f, false}, {1.0f, 0.0f, 0.6f, false},
                                 {0.4f, 0.0f, -1.0f, true}, {0.0f, 1.0f, 0.2f, false},
                                 {0.0f, 1.0f, 0.0f, false}, {0.7f, 0.0f, -0.3f, false}};
    for (const DriveInput& in : script) {
        car.set_input(in);
        for (int i = 0; i < 100; ++i) {
            f.steps(1);
            const Vec3 p = car.transform().position();
            const Quat q = car.transform().rotation();
            // Seven floats per step, which makes 600 * 7 = 4200 in all. The test below counts back
            // from the end by this layout.
            poses.insert(poses.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
    }
    return poses;
}

TEST(CarController, TheSameInputsGiveTheSameTrajectoryToTheBit) {
    const std::vector<float> a = scripted_drive();
    const std::vector<float> b = scripted_drive();
    ASSERT_EQ(a.size(), b.size());
    // Compares the bytes, which is stricter than comparing values: even 0 and -0 would count as
    // different.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    std::printf("final position (%.3f, %.3f, %.3f)\n", d(a[a.size() - 7]), d(a[a.size() - 6]),
                d(a[a.size() - 5]));
    // The last pose starts at size - 7, so these are its x and z. Without this check two runs in
    // which the car never moved would also pass.
    EXPECT_GT(std::fabs(a[a.size() - 7]) + std::fabs(a[a.size() - 5]),
              20.0f); // it did go somewhere
}

} // namespace
} // namespace siren

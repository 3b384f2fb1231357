#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "progress/saved_state.h"
#include "support/expect_near.h"
#include "support/flat_ground.h"
#include "support/game_context.h"
#include "support/test_car.h"
#include "vehicle/camera_controller.h"

#include <cmath>
#include <gtest/gtest.h>

namespace siren {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// A camera with three fixed anchors, no car.
struct CameraControllerTest : ::testing::Test {
    testkit::GameContext game;
    Engine& engine = game.engine;
    CameraController* camera = nullptr;
    GameObject* anchors[3] = {};

    void make(float transition_speed, Vec3 camera_euler = {0, 0, 0}) {
        engine.build([&] {
            GameObject& cam = engine.create_object("Camera");
            cam.transform().set_euler_angles(camera_euler);
            camera = &cam.add<CameraController>();
            camera->transitionSpeed = transition_speed;
            for (int i = 0; i < 3; ++i) {
                anchors[i] = &engine.create_object("View" + std::to_string(i));
                anchors[i]->transform().set_position(
                    {10.0f * static_cast<float>(i + 1), 2.0f, -4.0f});
                anchors[i]->transform().set_euler_angles(
                    {12.0f, 40.0f * static_cast<float>(i + 1), 0.0f});
                camera->views.emplace_back(anchors[i]);
            }
        });
    }
    float yaw() const { return camera->transform().euler_angles().y; }
};

TEST_F(CameraControllerTest, AStepOfOneOrMoreLandsOnTheAnchor) {
    make(100.0f); // t = 1.67
    engine.step(kDt);
    testkit::expect_near(camera->transform().position(), {10.0f, 2.0f, -4.0f}, 1e-4f);
    testkit::expect_near(camera->transform().euler_angles(), {12.0f, 40.0f, 0.0f}, 1e-3f);
}

TEST_F(CameraControllerTest, SpeedZeroNeverMoves) {
    make(0.0f);
    engine.simulate(1.0f, kDt);
    testkit::expect_near(camera->transform().position(), {0.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_EQ(camera->transform().rotation(), quat_identity());
}

TEST(CameraControllerAngles, TakeTheShortWayAndHalfTurnsGoUp) {
    struct Case {
        float from, to, t, expected;
    };
    const Case cases[] = {{350.0f, 10.0f, 0.5f, 360.0f}, // 350 + 20 x 0.5, not 180
                          {10.0f, 190.0f, 0.5f, 100.0f}, // d = 180 is not over 180: it turns up
                          {190.0f, 10.0f, 0.5f, 280.0f}, // and up again the other way
                          {10.0f, 350.0f, 0.5f, 0.0f},   // -20 x 0.5, not normalised
                          {10.0f, 730.0f, 1.0f, 10.0f},  // whole turns wrap away
                          {100.0f, 100.0f, 0.5f, 100.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CameraController::ease_angle(c.from, c.to, c.t), c.expected)
            << c.from << " -> " << c.to;
}

TEST_F(CameraControllerTest, TheCameraTurnsTheShortWayToItsAnchor) {
    make(30.0f, {0.0f, 350.0f, 0.0f}); // t = 0.5 at 60 fps
    anchors[0]->transform().set_euler_angles({0.0f, 10.0f, 0.0f});
    engine.step(kDt);
    // Half way the short way is yaw 0 (360): looking along +Z, not back along -Z.
    testkit::expect_near(camera->transform().forward(), kForward, 1e-4f);
}

TEST_F(CameraControllerTest, ASwitchGlidesToTheNewViewAndIsRemembered) {
    make(6.0f);
    engine.simulate(3.0f, kDt); // settled on view 0
    testkit::expect_near(camera->transform().position(), anchors[0]->transform().position(), 1e-3f);
    camera->change_view(7); // no such view
    camera->change_view(-1);
    EXPECT_EQ(camera->currentView.get(), anchors[0]);
    camera->change_view(2);
    EXPECT_EQ(game.store.get_int(saved_state::kCameraView), 2);
    const Vec3 target = anchors[2]->transform().position();
    float last = glm::distance(camera->transform().position(), target);
    for (int i = 0; i < 5; ++i) {
        engine.step(kDt);
        const float now = glm::distance(camera->transform().position(), target);
        EXPECT_LT(now, last); // closer every frame
        EXPECT_GT(now, 1.0f); // but not there yet: no jump
        last = now;
    }
    // The key steps on: after the last view comes the first.
    engine.service<Input>().feed_key(Key::C, true);
    engine.step(kDt);
    engine.service<Input>().feed_key(Key::C, false);
    EXPECT_EQ(camera->view_index(), 0);
    EXPECT_EQ(game.store.get_int(saved_state::kCameraView), 0);
    // And so does the gamepad's Y.
    engine.service<Input>().feed_gamepad_connected(true);
    engine.service<Input>().feed_gamepad_button(GamepadButton::Y, true);
    engine.step(kDt);
    EXPECT_EQ(camera->view_index(), 1);

    // A new camera starts on the stored view.
    game.store.set_int(saved_state::kCameraView, 1);
    make(100.0f);
    engine.step(kDt);
    EXPECT_EQ(camera->view_index(), 1);
    testkit::expect_near(camera->transform().position(), anchors[1]->transform().position(), 1e-4f);
}

TEST_F(CameraControllerTest, WithoutViewsNothingRuns) {
    engine.build([&] { camera = &engine.create_object("Camera").add<CameraController>(); });
    camera->transitionSpeed = 100.0f;
    camera->change_view(0);
    camera->next_view();
    engine.simulate(0.5f, kDt);
    EXPECT_EQ(camera->currentView.get(), nullptr);
    EXPECT_EQ(camera->view_index(), -1);
}

// The chase view on real physics: the test sedan with the race car's anchors, a chase camera.
struct ChaseViewTest : ::testing::Test {
    testkit::GameContext game;
    Engine& engine = game.engine;
    CarController* car = nullptr;
    CameraController* camera = nullptr;

    void SetUp() override {
        testkit::register_test_car(engine);
        testkit::make_flat_ground(engine, 2000.0f);
    }
    void spawn(Vec3 at) {
        car = engine.service<CarSceneManager>().spawn(
            engine.load_template(std::string(testkit::kTestCarTemplate)), at, quat_identity());
        ASSERT_NE(car, nullptr);
        engine.build([&] {
            const struct {
                const char* name;
                Vec3 at;
            } anchors[] = {{"ViewChase", {0.0f, 2.6f, -6.5f}}, {"ViewHood", {0.0f, 1.3f, 0.6f}}};
            for (const auto& a : anchors)
                engine.create_object(a.name, &car->transform())
                    .transform()
                    .set_local_position(a.at);
            camera = &engine.create_object("MainCamera").add<CameraController>();
            camera->transitionSpeed = 8.0f;
            camera->viewNames = {"ViewChase", "ViewHood"};
            camera->chaseViews = {0};
        });
    }
    Vec3 cam() const { return camera->transform().position(); }
    Vec3 at() const { return car->transform().position(); }
};

TEST_F(ChaseViewTest, FollowsBehindTheWayOfTravelAndSwingsInFrontOfAReversingCar) {
    spawn({0.0f, 0.7f, 0.0f});
    car->set_input({.throttle = 0.6f});
    engine.simulate(3.0f, kDt);
    EXPECT_LT(cam().z, at().z - 4.0f); // behind
    EXPECT_NEAR(cam().y - at().y, 2.6f, 0.4f);
    EXPECT_GT(camera->transform().forward().z, 0.9f);
    // Brake to a stop, then hold the brake: the car reverses toward -Z.
    car->set_input({.brake = 1.0f});
    engine.simulate(8.0f, kDt);
    ASSERT_LT(car->forward_speed(), -3.0f);
    EXPECT_GT(cam().z, at().z + 4.0f); // in front of the nose, behind the way the car goes
    EXPECT_LT(camera->transform().forward().z, -0.9f);
}

TEST_F(ChaseViewTest, AFixedViewOnAFastCarStaysOnItsAnchor) {
    spawn({0.0f, 0.7f, 0.0f});
    engine.step(kDt); // the camera finds the car's views
    camera->change_view(1);
    car->set_input({.throttle = 1.0f});
    engine.simulate(6.0f, kDt);
    ASSERT_GT(car->speed_kmh(), 90.0f);
    testkit::expect_near(cam(), car->transform().transform_point({0.0f, 1.3f, 0.6f}), 0.1f);
}

TEST_F(ChaseViewTest, PullsInUnderARampAndNeverEntersIt) {
    // A ramp deck 0.5 m thick, its underside 2.2 m above the ground, over the road behind and
    // above the car: the wanted place (2.6 m up, 6.5 m back) is inside it.
    GameObject* ramp = nullptr;
    engine.build([&] {
        ramp = &engine.create_object("Ramp");
        ramp->transform().set_position({0.0f, 2.45f, -8.0f});
        ramp->add<BoxCollider>().set_size({8.0f, 0.5f, 12.0f});
    });
    spawn({0.0f, 0.7f, 0.0f});
    const Vec3 lo{-4.0f, 2.2f, -14.0f}, hi{4.0f, 2.7f, -2.0f};
    bool pulled_in = false;
    for (int i = 0; i < 240; ++i) {
        engine.step(kDt);
        const Vec3 p = cam();
        // The camera's near clip sphere stays out of the deck.
        const Vec3 nearest = glm::clamp(p, lo, hi);
        ASSERT_GT(glm::distance(p, nearest), 0.3f)
            << "frame " << i << " at " << p.x << ", " << p.y << ", " << p.z;
        if (glm::distance(p, at()) < 5.0f) pulled_in = true;
    }
    EXPECT_TRUE(pulled_in);
    EXPECT_LT(cam().y, 2.2f);   // under the deck, not over it
    EXPECT_LT(cam().z, at().z); // still behind the car
    // Switching to the hood view is not affected by the cast.
    camera->change_view(1);
    engine.simulate(2.0f, kDt);
    testkit::expect_near(cam(), car->transform().transform_point({0.0f, 1.3f, 0.6f}), 0.05f);
}

// A fall and a respawn: the car is put back far away, facing the other way, with a building
// right behind it. The camera lands behind the car at once, short of the building, and never
// passes through it on the way.
TEST_F(ChaseViewTest, AfterARespawnTheCameraLandsOnItsViewWhereTheCastAllows) {
    engine.build([&] {
        GameObject& building = engine.create_object("Building");
        building.transform().set_position({0.0f, 0.0f, 206.0f});
        building.add<BoxCollider>().set_size({30.0f, 30.0f, 4.0f});
    });
    spawn({0.0f, 0.7f, 0.0f});
    engine.simulate(1.0f, kDt); // settled behind the car, looking along +Z
    // Put back at z = 200 facing -Z: the chase place (6.5 m behind) is inside the building,
    // which spans z 204 to 208.
    car->transform().set_position({0.0f, 0.7f, 200.0f});
    car->transform().set_euler_angles({0.0f, 180.0f, 0.0f});
    car->rigidbody()->set_velocity(Vec3{0.0f});
    for (int i = 0; i < 30; ++i) {
        engine.step(kDt);
        const Vec3 p = cam();
        ASSERT_LT(p.z, 204.0f - 0.3f) << "frame " << i << ": in the building at z " << p.z;
        ASSERT_GT(p.z, at().z) << "frame " << i << ": in front of the car";
        ASSERT_LT(glm::distance(p, at()), 7.5f) << "frame " << i << ": gliding in from afar";
    }
}

TEST_F(ChaseViewTest, OverAJumpItStaysLevelAboveTheCarAndClearOfTheRamp) {
    // A 15 degree kicker 20 m ahead: the car drives up it at about 60 km/h and flies off.
    GameObject* ramp = nullptr;
    engine.build([&] {
        ramp = &engine.create_object("Kicker");
        ramp->transform().set_position({0.0f, 0.9f, 25.0f});
        ramp->transform().set_euler_angles({-15.0f, 0.0f, 0.0f});
        ramp->add<BoxCollider>().set_size({6.0f, 0.5f, 10.0f});
    });
    spawn({0.0f, 0.7f, 0.0f});
    car->set_input({.throttle = 1.0f});
    PhysicsWorld& world = engine.service<PhysicsWorld>();
    float highest = 0.0f, lowest = 100.0f, top = 0.0f;
    for (int i = 0; i < 300; ++i) {
        engine.step(kDt);
        top = std::max(top, at().y);
        const float above = cam().y - at().y;
        if (i > 30) {
            highest = std::max(highest, above);
            lowest = std::min(lowest, above);
        }
        RaycastHit below;
        if (world.raycast(cam() + Vec3(0.0f, 0.01f, 0.0f), {0.0f, -1.0f, 0.0f}, 50.0f, below)) {
            ASSERT_GT(below.distance, 0.85f) << "frame " << i;
        }
        ASSERT_LT(cam().z, at().z) << "frame " << i; // behind the way on
        // Looking along the way, not down at the car nor up at the sky.
        ASSERT_GT(camera->transform().forward().z, 0.75f) << "frame " << i;
    }
    EXPECT_GT(top, 3.0f); // the car did jump
    EXPECT_GT(lowest, 1.4f);
    EXPECT_LT(highest, 4.0f);
}

} // namespace
} // namespace siren

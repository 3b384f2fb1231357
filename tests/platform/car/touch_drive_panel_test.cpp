// The touch driving buttons feed the active car and pause the game.

#include "platform/car/car_controller.h"
#include "platform/car/touch_drive_panel.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/game_object.h"
#include "support/physics_fixture.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

using testkit::PhysicsFixture;

// Members are built in declaration order, so the fixture must stay first: the car and the panel
// are both created through it.
struct PanelScene {
    PhysicsFixture f;
    CarController& car = f.spawn_car();
    TouchDrivePanel& panel = f.engine.create_object("UiCanvas").add<TouchDrivePanel>();
    PanelScene() { f.steps(1); }
};

// Compares all four inputs each time, so a button that disturbs another control is caught too.
void expect_input(const CarController& car, float throttle, float brake, float steer,
                  bool handbrake) {
    EXPECT_FLOAT_EQ(car.input().throttle, throttle);
    EXPECT_FLOAT_EQ(car.input().brake, brake);
    EXPECT_FLOAT_EQ(car.input().steer, steer);
    EXPECT_EQ(car.input().handbrake, handbrake);
}

TEST(TouchDrivePanel, HeldButtonsDriveTheActiveCar) {
    PanelScene s;
    s.panel.press_gas();
    s.panel.press_right();
    s.f.steps(1);
    expect_input(s.car, 1.0f, 0.0f, 1.0f, false);
    s.panel.press_left(); // both directions cancel out
    s.panel.press_handbrake();
    s.f.steps(1);
    expect_input(s.car, 1.0f, 0.0f, 0.0f, true);
    s.panel.release_all();
    s.f.steps(1);
    expect_input(s.car, 0.0f, 0.0f, 0.0f, false);
    // With nothing held the panel leaves the car to other input devices.
    s.car.set_input(DriveInput{0.0f, 0.5f, -0.5f, false});
    // Several steps are run because the zeros written on release must not be repeated: a panel
    // that kept writing them would wipe out the 0.5 brake.
    s.f.steps(3);
    expect_input(s.car, 0.0f, 0.5f, -0.5f, false);
    // A held button makes the panel take over the whole input, so the steer of -0.5 set from
    // elsewhere returns to 0 while the brake rises to 1.
    s.panel.press_brake();
    s.f.steps(1);
    expect_input(s.car, 0.0f, 1.0f, 0.0f, false);
}

TEST(TouchDrivePanel, HidingThePanelLetsGoOfTheCar) {
    PanelScene s;
    s.panel.press_gas();
    s.f.steps(1);
    // The input is checked with no step in between, so deactivation itself has to clear the car
    // and the held buttons.
    s.panel.game_object().set_active(false);
    expect_input(s.car, 0.0f, 0.0f, 0.0f, false);
    EXPECT_FALSE(s.panel.is_pressed(DriveButton::Gas));
}

TEST(TouchDrivePanel, PauseAndResumeSetTheTimeScale) {
    PanelScene s;
    s.panel.pause();
    EXPECT_EQ(s.f.engine.time_scale(), 0.0f);
    const std::uint64_t steps = s.f.world.step_count();
    s.f.steps(10);
    EXPECT_EQ(s.f.world.step_count(), steps); // no physics while paused
    s.panel.resume();
    EXPECT_EQ(s.f.engine.time_scale(), 1.0f);
    // After resuming, ten fixture steps give exactly ten physics steps, so the paused time is not
    // caught up.
    s.f.steps(10);
    EXPECT_EQ(s.f.world.step_count(), steps + 10);
}

// The press is still remembered with no car to receive it, and the two steps must run without one.
TEST(TouchDrivePanel, WithoutAnActiveCarPressesGoNowhere) {
    PhysicsFixture f;
    TouchDrivePanel& panel = f.engine.create_object("UiCanvas").add<TouchDrivePanel>();
    panel.press_gas();
    f.steps(2);
    EXPECT_TRUE(panel.is_pressed(DriveButton::Gas));
}

} // namespace
} // namespace siren

/*
 * Keeps the held buttons as a bit mask and turns it into a DriveInput for the active car. Presses
 * and releases only edit the mask and mark it changed; on_update() then sends the input while
 * something is held or a change is pending.
 */
#include "platform/car/touch_drive_panel.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/scene/engine.h"

namespace siren {

namespace {

std::uint8_t bit(DriveButton b) {
    // One bit per button by enum order: Gas is 1, Brake 2, Left 4, Right 8 and Handbrake 16. The
    // eight-bit mask has room for eight buttons.
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(b));
}

} // namespace

void TouchDrivePanel::press(DriveButton button) {
    if (m_pressed & bit(button)) return;
    m_pressed = static_cast<std::uint8_t>(m_pressed | bit(button));
    m_changed = true;
}

void TouchDrivePanel::release(DriveButton button) {
    if (!(m_pressed & bit(button))) return;
    m_pressed = static_cast<std::uint8_t>(m_pressed & ~bit(button));
    m_changed = true;
}

bool TouchDrivePanel::is_pressed(DriveButton button) const {
    return (m_pressed & bit(button)) != 0;
}

void TouchDrivePanel::release_all() {
    if (m_pressed == 0) return;
    m_pressed = 0;
    m_changed = true;
}

void TouchDrivePanel::pause() {
    engine().set_time_scale(0.0f);
}
void TouchDrivePanel::resume() {
    engine().set_time_scale(1.0f);
}

void TouchDrivePanel::feed() {
    if (!drives_car) return;
    // Optional: an engine without a car manager has no car to drive.
    const CarSceneManager* cars = engine().find_service<CarSceneManager>();
    CarController* car = cars ? cars->active_car() : nullptr;
    if (!car) return;
    DriveInput in;
    in.throttle = is_pressed(DriveButton::Gas) ? 1.0f : 0.0f;
    in.brake = is_pressed(DriveButton::Brake) ? 1.0f : 0.0f;
    // Left and right held together cancel out to 0.
    in.steer = (is_pressed(DriveButton::Right) ? 1.0f : 0.0f) -
               (is_pressed(DriveButton::Left) ? 1.0f : 0.0f);
    in.handbrake = is_pressed(DriveButton::Handbrake);
    car->set_input(in);
}

void TouchDrivePanel::on_update() {
    // The car keeps its last input, so the change flag lets one neutral input through after the
    // final release.
    if (m_pressed == 0 && !m_changed) return;
    m_changed = false;
    feed();
}

void TouchDrivePanel::on_disable() {
    // A hidden panel must not leave the car driving.
    if (m_pressed == 0) return;
    // Cleared before feed() so that the input sent is neutral.
    m_pressed = 0;
    m_changed = false;
    feed();
}

} // namespace siren

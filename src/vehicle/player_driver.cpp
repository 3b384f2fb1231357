#include "vehicle/player_driver.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/car/drive_input.h"
#include "platform/car/touch_drive_panel.h"
#include "platform/input/input.h"
#include "vehicle/autopilot.h"

namespace siren {

void PlayerDriver::on_start() {
    // The scene that has an autopilot is built with it: look once, not every frame.
    m_autopilot = engine().find_object_of_type<Autopilot>() != nullptr;
}

void PlayerDriver::on_update() {
    if (m_autopilot) return;
    if (touch && touch->any_pressed()) return; // the touch panel gives the car its input
    CarController* car = engine().service<CarSceneManager>().active_car();
    if (!car) return;
    const Input& input = engine().service<Input>();
    DriveInput in;
    if (!controls || controls->active_in_hierarchy()) {
        in.throttle = input.throttle();
        in.brake = input.brake();
        in.steer = input.steer();
        in.handbrake = input.handbrake();
    }
    car->set_input(in);
}

} // namespace siren

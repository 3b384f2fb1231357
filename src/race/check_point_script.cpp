/*
 * Starts the end countdown in two stages: a trigger entry arms the zone, then each physics step
 * tests the wheel centres against its box until one is inside.
 */
#include "race/check_point_script.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/collider.h"
#include "platform/physics/wheel_collider.h"
#include "race/end_level_script.h"

namespace siren {

void CheckPointScript::on_create() {
    thisCollider = game_object().get<Collider>();
    els = engine().find_object_of_type<EndLevelScript>();
}

void CheckPointScript::on_trigger_enter(Collider&) {
    triggeredCheck = true;
}

int CheckPointScript::wheels_inside() {
    CarController* car = engine().service<CarSceneManager>().active_car();
    if (!car || !thisCollider) return 0;
    const Bounds box = thisCollider->bounds();
    int n = 0;
    for (WheelCollider* w : car->wheels())
        if (w && box.contains(w->wheel_center())) ++n;
    return n;
}

void CheckPointScript::on_fixed_update() {
    if (!triggeredCheck || !els) return;
    // One wheel is enough. Clearing the flag makes this a single request per arming; a new trigger
    // entry arms the zone again.
    if (wheels_inside() > 0) {
        els->ResetCount();
        triggeredCheck = false;
    }
}

} // namespace siren

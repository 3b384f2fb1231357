/*
 * Eases the camera toward a point behind and above the active car, using the car's level heading
 * so that pitch does not swing it.
 */
#include "vehicle/chase_camera.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"

#include <algorithm>

namespace siren {

void ChaseCamera::on_late_update() {
    CarController* car = engine().service<CarSceneManager>().active_car();
    if (!car) return;
    const Transform& t = car->transform();
    Vec3 flat = t.forward();
    flat.y = 0.0f;
    if (glm::length(flat) < 1e-3f) flat = kForward;
    flat = glm::normalize(flat);
    const Vec3 target = t.position() - flat * distance + Vec3(0.0f, height, 0.0f);
    Transform& me = transform();
    const float dt = engine().time().delta_time;
    // The first placement jumps straight there; later the cap prevents overshoot, as 0.3 s at rate
    // 5 would give 1.5.
    const float k = m_placed ? std::min(1.0f, dt * position_rate) : 1.0f;
    m_placed = true;
    me.set_position(glm::mix(me.position(), target, k));
    me.look_at(t.position() + flat * look_ahead + Vec3(0.0f, 0.8f, 0.0f));
}

} // namespace siren

#include "vehicle/qob_chassis.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

#include <cmath>

namespace siren {

namespace {

// Normalised linear interpolation along the shorter arc, the factor limited to 0..1.
Quat nlerp(Quat from, Quat to, float t) {
    t = clamp01(t);
    if (glm::dot(from, to) < 0.0f) to = -to;
    const Quat q(from.w + (to.w - from.w) * t, from.x + (to.x - from.x) * t,
                 from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t);
    const float len = std::sqrt(glm::dot(q, q));
    return len > 1e-12f ? q / len : to;
}

// Turns a wheel model by `degrees` about its axle. The y and z angles are the raw quaternion
// components of its current rotation (a small wobble of the steered wheels).
void spin(GameObject* model, float degrees) {
    if (!model) return;
    Transform& t = model->transform();
    const Quat r = t.local_rotation();
    t.set_local_rotation(r * quat_from_euler({degrees, r.y, r.z}));
}

void follow(GameObject* model, Quat target, float t) {
    if (model)
        model->transform().set_local_rotation(
            nlerp(model->transform().local_rotation(), target, t));
}

} // namespace

void QOBChassis::on_start() {
    initialRotation = transform().local_rotation();
}

void QOBChassis::on_update() {
    CarController* car = engine().service<CarSceneManager>().active_car();
    Transform* parent = transform().parent();
    Transform* root = parent ? parent->parent() : nullptr;
    Rigidbody* body = root ? root->game_object().get<Rigidbody>() : nullptr;
    if (!car || !body) return;
    const std::vector<WheelCollider*>& wheels = car->wheels();
    const WheelCollider* front_left = car->wheel(WheelPosition::FrontLeft);
    const WheelCollider* front_right = car->wheel(WheelPosition::FrontRight);
    if (wheels.size() < 4 || !front_left || !front_right) return;

    // A wheel set put on in the garage replaces the models under the pivots: turn the new ones.
    Ref<GameObject>* models[] = {&WheelFL, &WheelFR, &WheelRL, &WheelRR};
    for (std::size_t i = 0; i < 4; ++i) {
        if (*models[i]) continue;
        GameObject* pivot = car->wheel_pivot(i);
        if (!pivot) continue;
        for (const Transform* child : pivot->transform().children())
            if (child->game_object().is_alive()) {
                models[i]->reset(&child->game_object());
                break;
            }
    }

    const float dt = engine().time().delta_time;
    // The steering the driver asks for (a held key in a fast corner asks for full lock though
    // the wheels turn a little), or the wheels' own when the driver gives none.
    const float intent = car->input().steer_intent;
    const float s = intent != 0.0f ? intent : car->steer_input();
    const float v = glm::length(body->velocity());
    Transform& me = transform();

    // 1. Steering fully back against a yaw turns the body back faster. The thresholds differ on
    // purpose: the body swings back from a right yaw sooner than from a left one.
    float qy = me.local_rotation().y;
    const bool against = (qy > 0.1f && s == -1.0f) || (qy < -0.2f && s == 1.0f);
    corrector = against ? (std::fabs(qy) + std::fabs(qy)) / 0.2f + 1.0f : 1.0f;

    // 2. At speed the body yaws into the turn until it is about 23 degrees round, then holds.
    if (v > 8.0f && ((qy <= 0.2f && s > 0.0f) || (s < 0.0f && qy >= -0.2f))) {
        me.rotate_around(me.position(), me.up(), corrector * (dt * s * 40.0f));
        speed = 0.0f;
    }

    // 3. With the wheel straight, or slow, it eases back to rest, faster frame by frame.
    if (s == 0.0f || v < 8.0f) {
        if (speed <= 6.0f) speed += 0.2f;
        me.set_local_rotation(nlerp(me.local_rotation(), initialRotation, dt * speed));
    }

    // 4. Front wheel models: follow the steer angle, or counter-steer against a drift.
    qy = me.local_rotation().y;
    GameObject* fl = WheelFL.get();
    GameObject* fr = WheelFR.get();
    if (v < 8.0f || std::fabs(qy) < 0.1f) {
        follow(fl, quat_from_euler({0.0f, front_left->steer_angle(), 0.0f}), dt * 5.0f);
        follow(fr, quat_from_euler({0.0f, front_right->steer_angle(), 0.0f}), dt * 5.0f);
    } else {
        follow(fl, quat_from_euler(-euler_from_quat(me.local_rotation())), dt * 10.0f);
        follow(fr, quat_from_euler(-euler_from_quat(me.local_rotation())), dt * 10.0f);
    }

    // 5. Spin. Each frame turns a model by that frame's roll of its wheel: turning it by the whole
    // accumulated angle every frame would spin it ever faster.
    if (v > 0.2f) {
        const float front_step = wheels[0]->rpm() * 6.0f * dt;
        wheelRotation += front_step;
        spin(fl, front_step);
        spin(fr, front_step);
        const float rear_step = wheels[3]->rpm() * 6.0f * dt;
        wheelRotation += rear_step;
        spin(WheelRL.get(), rear_step);
        spin(WheelRR.get(), rear_step);
    }
}

} // namespace siren

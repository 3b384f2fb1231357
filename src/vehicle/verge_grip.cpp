#include "vehicle/verge_grip.h"

#include "platform/car/car_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

#include <cmath>

namespace siren {

void VergeGrip::on_fixed_update() {
    CarController* car = game_object().get<CarController>();
    Rigidbody* body = car ? car->rigidbody() : nullptr;
    if (!body) return;
    const auto& wheels = car->wheels();
    if (m_own_grip.size() != wheels.size()) m_own_grip.assign(wheels.size(), -1.0f);
    m_on_verge = 0;
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        WheelCollider* w = wheels[i];
        WheelHit hit;
        const bool verge = w->get_ground_hit(hit) && hit.collider &&
                           hit.collider->game_object().compare_tag(kVergeTag);
        m_on_verge += verge ? 1 : 0;
        // Only a wheel's way onto and off the verge changes its grip, so that other surfaces'
        // grip (ice, a wet road) stays theirs.
        const bool scaled = m_own_grip[i] >= 0.0f;
        if (verge == scaled) continue;
        WheelColliderSettings s = w->settings();
        if (verge) {
            m_own_grip[i] = s.friction_slip;
            s.friction_slip *= grip;
        } else {
            s.friction_slip = m_own_grip[i];
            m_own_grip[i] = -1.0f;
        }
        w->set_settings(s);
    }
    if (m_on_verge == 0 || wheels.empty()) return;
    // Rolling drag against the way the car goes, a share for each wheel on the verge.
    const Vec3 v = body->velocity();
    const Vec3 flat{v.x, 0.0f, v.z};
    const float speed = glm::length(flat);
    if (speed < 0.5f) return;
    const float share = static_cast<float>(m_on_verge) / static_cast<float>(wheels.size());
    body->add_force(-flat / speed * (body->mass() * rolling_drag * share));
}

} // namespace siren

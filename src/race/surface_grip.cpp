/*
 * Each wheel's original friction is stored when a car is first seen, and every physics step
 * derives the wanted friction from that stored value and the ground contact. Wheel settings are
 * written only when the result differs from what the wheel has.
 */
#include "race/surface_grip.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/wheel_collider.h"

namespace siren {

float SurfaceGrip::scale_at(Vec3 point) const {
    for (const GripPatch& p : patches) {
        const float dx = point.x - p.centre.x;
        // The patch centre is a 2D vector, so its y holds the world z.
        const float dz = point.z - p.centre.y;
        // Patch scale multiplies base: 0.8 with a 0.4 patch gives 0.32.
        if (dx * dx + dz * dz <= p.radius * p.radius) return base * p.scale;
    }
    return base;
}

void SurfaceGrip::on_fixed_update() {
    CarController* c = car.get();
    if (!c) {
        auto* manager = engine().find_service<CarSceneManager>();
        c = manager ? manager->active_car() : nullptr;
    }
    if (!c) return;
    const auto& wheels = c->wheels();
    // A changed wheel count also forces a new reading, as the stored grips are matched by index.
    if (m_seen.get() != c || m_own_grip.size() != wheels.size()) {
        // A new car: remember its tyres' own grip once, so that scaling never compounds.
        m_seen = c;
        m_own_grip.resize(wheels.size());
        for (std::size_t i = 0; i < wheels.size(); ++i)
            m_own_grip[i] = wheels[i]->settings().friction_slip;
    }
    m_on_patch = false;
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        WheelCollider* w = wheels[i];
        WheelHit hit;
        // A wheel in the air gets the base grip.
        const float scale = w->get_ground_hit(hit) ? scale_at(hit.point) : base;
        // Only a patch that lowers the grip counts here.
        m_on_patch = m_on_patch || scale < base;
        const float wanted = m_own_grip[i] * scale;
        if (w->settings().friction_slip != wanted) {
            WheelColliderSettings s = w->settings();
            s.friction_slip = wanted;
            w->set_settings(s);
        }
    }
}

} // namespace siren

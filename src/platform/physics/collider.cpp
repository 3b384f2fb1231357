/*
 * Keeps a collider and the physics world in step: enabling joins the world, disabling leaves it,
 * and setters store a value first and then report it. Without a world they only store it, for the
 * next enable to bring along.
 */
#include "platform/physics/collider.h"

#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"

#include <cmath>

namespace siren {

void Collider::on_enable() {
    engine().service<PhysicsWorld>().add_collider(*this);
}

void Collider::on_disable() {
    if (m_world) m_world->remove_collider(*this);
}

void Collider::shape_changed() {
    if (m_world) m_world->collider_changed(*this, false);
}

// Passes true where shape changes pass false, since being a trigger affects the collider's role
// and not just its shape.
void Collider::set_trigger(bool trigger) {
    if (trigger == m_trigger) return;
    m_trigger = trigger;
    if (m_world) m_world->collider_changed(*this, true);
}

void Collider::set_center(Vec3 local) {
    m_center = local;
    shape_changed();
}

void Collider::set_friction(float friction) {
    m_friction = std::isfinite(friction) && friction > 0.0f ? friction : 0.0f;
    shape_changed();
}

void Collider::set_restitution(float restitution) {
    m_restitution = std::isfinite(restitution) ? clamp01(restitution) : 0.0f;
    shape_changed();
}

Bounds Collider::bounds() const {
    if (!m_world || !m_slot) return {transform().position(), Vec3(0.0f)};
    return m_world->bounds_of(*this);
}

Rigidbody* Collider::attached_rigidbody() const {
    for (Transform* t = &transform(); t; t = t->parent()) {
        // A disabled Rigidbody is passed over, so the search can end at one further up.
        Rigidbody* rb = t->game_object().get<Rigidbody>();
        if (rb && rb->is_active_and_enabled()) return rb;
    }
    return nullptr;
}

} // namespace siren

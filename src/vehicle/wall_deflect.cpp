#include "vehicle/wall_deflect.h"

#include "platform/car/car_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

#include <algorithm>
#include <cmath>

namespace siren {

namespace {

Vec3 flat(Vec3 v) {
    return {v.x, 0.0f, v.z};
}

// A contact's normal counts as a side when it is more across than up.
bool side_normal(Vec3 normal, Vec3& out) {
    const Vec3 n = flat(normal);
    const float len = glm::length(n);
    if (len < 0.6f) return false;
    out = n / len;
    return true;
}

} // namespace

CarController* WallDeflect::car() {
    return game_object().get<CarController>();
}

void WallDeflect::on_collision_enter(const Collision& collision) {
    // Static sides only: moving obstacles and hurdles keep their own physics.
    if (collision.rigidbody || collision.contacts.empty()) return;
    if (collision.game_object && collision.game_object->compare_tag("HurdleCrash")) return;
    CarController* c = car();
    Rigidbody* body = c ? c->rigidbody() : nullptr;
    if (!body) return;
    Vec3 n;
    if (!side_normal(collision.contacts.front().normal, n)) return;
    // The car's velocity as it met the side: the step has already resolved the contact, so the
    // velocity before it (the contact point's own velocity would add a drifting car's spin).
    const Vec3 v = body->velocity();
    const Vec3 vh = flat(m_approach);
    const float into = -glm::dot(vh, n); // m/s toward the side
    if (into < 0.5f) return;
    const Vec3 forward = flat(c->transform().forward());
    if (glm::length(forward) < 1e-3f) return;
    const Vec3 heading = glm::normalize(forward);
    // The angle the car's path meets the side at (a sliding car's heading may differ).
    const float angle =
        std::asin(std::clamp(into / std::max(1e-3f, glm::length(vh)), 0.0f, 1.0f)) * kRadToDeg;
    if (angle > settings.glancing_degrees) return; // head-on: the hit stops the car
    // Out of the side (a fast car is well into it by the step that finds the contact), keeping
    // the speed along it and giving back a little of the speed into it.
    float depth = 0.0f;
    for (const ContactPoint& p : collision.contacts)
        depth = std::max(depth, -p.separation);
    if (depth > 0.0f) c->transform().set_position(c->transform().position() + n * depth);
    const Vec3 along_v = vh + n * into;
    body->set_velocity(along_v + n * (settings.bounce * into) + Vec3{0.0f, v.y, 0.0f});
    // Turn the heading toward the side's direction nearest it.
    Vec3 tangent{-n.z, 0.0f, n.x};
    if (glm::dot(tangent, heading) < 0.0f) tangent = -tangent;
    const float turn = std::atan2(glm::cross(heading, tangent).y, glm::dot(heading, tangent));
    // A yaw about +Y (right-handed) turns +Z toward +X, as a positive heading does.
    const float rate = std::clamp(turn / std::max(0.02f, settings.align_seconds),
                                  -settings.max_turn_rate, settings.max_turn_rate);
    Vec3 w = body->angular_velocity();
    w.y = rate;
    body->set_angular_velocity(w);
    ++m_slides;
}

bool WallDeflect::nose_against_side(Vec3& normal) {
    PhysicsWorld* world = engine().find_service<PhysicsWorld>();
    CarController* c = car();
    if (!world || !c) return false;
    const Transform& t = c->transform();
    const Vec3 forward = t.forward();
    const Vec3 right = t.right();
    const Vec3 centre = t.position() + t.up() * 0.35f;
    // Three rays out of the nose: the middle and both front corners.
    for (float side : {0.0f, -0.8f, 0.8f}) {
        RaycastHit hit;
        const Vec3 from = centre + right * (side * half_extent.x);
        if (!world->raycast(from, forward, half_extent.y + settings.probe, hit)) continue;
        // Any static side, a hurdle's too: a car pinned nose-on must not need reverse.
        if (hit.rigidbody) continue;
        if (side_normal(hit.normal, normal)) return true;
    }
    return false;
}

void WallDeflect::on_fixed_update() {
    CarController* c = car();
    Rigidbody* body = c ? c->rigidbody() : nullptr;
    if (!body) return;
    m_approach = body->velocity();
    if (!c->is_controllable()) return;
    const DriveInput& in = c->input();
    if (in.throttle <= 0.1f || std::fabs(in.steer) < 0.2f || in.brake > 0.1f) return;
    if (c->speed_kmh() > settings.pinned_kmh) return;
    Vec3 n;
    if (!nose_against_side(n)) return;
    // Pinned nose to a side and steered: pivot toward the steered hand, sliding along the side
    // that way and a little off it.
    const float hand = in.steer > 0.0f ? 1.0f : -1.0f;
    const Vec3 right = flat(c->transform().right());
    Vec3 tangent{-n.z, 0.0f, n.x};
    if (glm::dot(tangent, right) * hand < 0.0f) tangent = -tangent;
    const Vec3 v = body->velocity();
    const Vec3 slide = tangent * settings.pivot_speed + n * 0.5f;
    body->set_velocity({slide.x, v.y, slide.z});
    Vec3 w = body->angular_velocity();
    w.y = hand * settings.pivot_rate;
    body->set_angular_velocity(w);
    ++m_pivot_steps;
}

} // namespace siren

/*
 * Turns each physics callback into a ContactRecord appended to `records`, in order of arrival, and
 * counts them by kind and by the other object's name.
 */
#include "support/contact_recorder.h"

#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/game_object.h"

namespace siren::testkit {

namespace {

ContactRecord make(ContactRecord::Kind kind, Collider& other, Engine& engine) {
    // Name and tag are copied as strings, so they stay readable after the other object is
    // destroyed; the stored pointer does not keep it alive.
    ContactRecord r{kind, other.game_object().name(), other.game_object().tag(), &other};
    r.step = engine.service<PhysicsWorld>().step_count();
    return r;
}

} // namespace

std::size_t ContactRecorder::count(ContactRecord::Kind kind) const {
    std::size_t n = 0;
    for (const auto& r : records)
        n += r.kind == kind ? 1 : 0;
    return n;
}

std::size_t ContactRecorder::count(ContactRecord::Kind kind,
                                   const std::string& other_object) const {
    std::size_t n = 0;
    // Both comparisons bind before the conditional, so a record adds 1 when kind and name both
    // match.
    for (const auto& r : records)
        n += r.kind == kind && r.other_object == other_object ? 1 : 0;
    return n;
}

void ContactRecorder::on_trigger_enter(Collider& other) {
    records.push_back(make(ContactRecord::Kind::TriggerEnter, other, engine()));
}

void ContactRecorder::on_trigger_exit(Collider& other) {
    records.push_back(make(ContactRecord::Kind::TriggerExit, other, engine()));
}

void ContactRecorder::on_collision_enter(const Collision& collision) {
    ContactRecord r = make(ContactRecord::Kind::CollisionEnter, *collision.collider, engine());
    r.relative_velocity = collision.relative_velocity;
    r.contact_count = collision.contacts.size();
    // Without contact points the normal keeps its default of zero.
    if (!collision.contacts.empty()) r.first_normal = collision.contacts.front().normal;
    records.push_back(r);
}

} // namespace siren::testkit

// Contact events: which collider pairs began or stopped touching in the last step.

#include "platform/physics/bullet_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"

#include <algorithm>

namespace siren {

using detail::BodySlot;
using detail::ColliderSlot;
using detail::ContactEvent;
using detail::EventKind;
using detail::PairRecord;
using detail::RawContact;
using detail::to_vec;

// Collects the touching points, reduces them to a sorted list of pairs, and compares that with the
// previous step's list to fill im.events. Nothing is delivered here; deliver_events does that from
// the stored lists. The records in im.pairs are dereferenced along the way, so none may name a
// destroyed collider when this runs.
void PhysicsWorld::find_contacts() {
    Impl& im = *m_impl;
    im.raw.clear();
    std::uint32_t sequence = 0;
    const int manifolds = im.dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = im.dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* oa = m->getBody0();
        const btCollisionObject* ob = m->getBody1();
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // Bullet keeps points a little apart from each other's surfaces; only touching counts.
            if (pt.getDistance() > 0.0f) continue;
            Collider* ca = detail::collider_of(oa, pt.m_index0);
            Collider* cb = detail::collider_of(ob, pt.m_index1);
            if (!ca || !cb || ca == cb) continue;
            if (ca->m_slot->body && ca->m_slot->body == cb->m_slot->body)
                continue;                           // parts of one body
            btVector3 normal = pt.m_normalWorldOnB; // from b toward a
            // The smaller id always goes first, so a pair has the same key whichever way round
            // Bullet stores it. The normal must turn with the swap to keep pointing from cb toward
            // ca.
            if (ca->id() > cb->id()) {
                std::swap(ca, cb);
                normal = -normal;
            }
            RawContact rc;
            rc.pair = {ca->id(), cb->id(), ca, cb};
            rc.sequence = sequence++;
            rc.point = pt.getPositionWorldOnB();
            rc.normal = normal;
            rc.distance = pt.getDistance();
            im.raw.push_back(rc);
        }
    }
    // Sorting by pair puts a pair's points side by side, which the duplicate check below relies
    // on. The sequence number breaks ties, keeping points of one pair in the order they were
    // found.
    std::sort(im.raw.begin(), im.raw.end(), [](const RawContact& x, const RawContact& y) {
        return x.pair.same(y.pair) ? x.sequence < y.sequence : x.pair < y.pair;
    });

    im.next_pairs.clear();
    for (const RawContact& rc : im.raw)
        if (im.next_pairs.empty() || !im.next_pairs.back().same(rc.pair))
            im.next_pairs.push_back(rc.pair);
    auto object_of = [](const Collider& c) -> const btCollisionObject* {
        const ColliderSlot* s = c.m_slot;
        if (!s) return nullptr;
        if (s->body) return s->body->body.get();
        return s->object.get();
    };
    // Bullet stops testing a pair once both sides sleep; a sleeping pair still touches.
    const std::size_t found = im.next_pairs.size();
    // Only the first `found` entries are sorted, as carried pairs are appended behind them; the
    // binary search must stay within that part. If either side is awake the pair was really
    // tested, so its absence means the contact is over.
    for (const PairRecord& p : im.pairs) {
        if (std::binary_search(im.next_pairs.begin(),
                               im.next_pairs.begin() + static_cast<std::ptrdiff_t>(found), p))
            continue;
        const btCollisionObject* a = object_of(*p.ca);
        const btCollisionObject* b = object_of(*p.cb);
        if (a && b && !a->isActive() && !b->isActive()) im.next_pairs.push_back(p);
    }
    if (im.next_pairs.size() != found) std::sort(im.next_pairs.begin(), im.next_pairs.end());

    im.events.clear();
    im.contacts.clear();
    // Velocity of the body at point p, v + w x r, from the state saved before the step, because
    // the solver has already changed the current one. A spin of (0,0,2) at offset (1,0,0) adds
    // (0,2,0). Static colliders count as still.
    auto point_velocity = [](const Collider& c, const btVector3& p) {
        const BodySlot* b = c.m_slot ? c.m_slot->body : nullptr;
        if (!b || !b->body) return btVector3(0, 0, 0);
        return b->pre_velocity + b->pre_angular.cross(p - b->pre_center);
    };
    std::size_t i = 0;
    std::size_t j = 0;
    // Walks both sorted lists in one pass. With old pairs (1,2), (1,5) and new pairs (1,5), (3,4):
    // (1,2) is only in the old list and has ended, (1,5) is in both and gives no event, (3,4) is
    // only in the new list and has begun.
    while (i < im.pairs.size() || j < im.next_pairs.size()) {
        const bool take_old =
            j == im.next_pairs.size() || (i < im.pairs.size() && im.pairs[i] < im.next_pairs[j]);
        const bool take_new =
            i == im.pairs.size() || (j < im.next_pairs.size() && im.next_pairs[j] < im.pairs[i]);
        if (!take_old && !take_new) { // in both: still touching
            ++i;
            ++j;
            continue;
        }
        const PairRecord& p = take_old ? im.pairs[i++] : im.next_pairs[j++];
        // The flags are read as they are now, not as they were when the pair began.
        const bool trigger = p.ca->is_trigger() || p.cb->is_trigger();
        // A solid contact ends silently; only triggers report an exit.
        if (take_old) {
            if (trigger)
                im.events.push_back({EventKind::TriggerExit, p.ca, p.cb, 0, 0, Vec3(0.0f)});
            continue;
        }
        if (trigger) {
            im.events.push_back({EventKind::TriggerEnter, p.ca, p.cb, 0, 0, Vec3(0.0f)});
            continue;
        }
        RawContact key;
        key.pair = p;
        // The comparison ignores the sequence, so this lands on the pair's earliest point, the one
        // used for the relative velocity.
        auto it = std::lower_bound(
            im.raw.begin(), im.raw.end(), key,
            [](const RawContact& x, const RawContact& y) { return x.pair < y.pair; });
        if (it == im.raw.end() || !it->pair.same(p)) continue; // a sleeping pair carried over
        // The event holds an index into im.contacts rather than a pointer, because the vector may
        // still move as later events add points.
        ContactEvent ev{EventKind::CollisionEnter,
                        p.ca,
                        p.cb,
                        static_cast<std::uint32_t>(im.contacts.size()),
                        0,
                        Vec3(0.0f)};
        ev.relative_velocity =
            to_vec(point_velocity(*p.cb, it->point) - point_velocity(*p.ca, it->point));
        // Points over the limit are dropped: with a limit of 4, a pair with 6 points keeps its
        // first 4.
        for (; it != im.raw.end() && it->pair.same(p) &&
               ev.contact_count < static_cast<std::uint32_t>(m_settings.max_contacts_per_event);
             ++it, ++ev.contact_count)
            im.contacts.push_back(
                {to_vec(it->point), to_vec(it->normal), it->distance, p.ca, p.cb});
        im.events.push_back(ev);
    }
    // This step's pairs become the base for the next comparison, and the old vector keeps its
    // memory for reuse.
    im.pairs.swap(im.next_pairs);
}

namespace {

// Unity-like delivery: the collider's own object hears it, and so does its body's object.
template <class F> void notify(Engine& engine, Collider& c, F&& f) {
    // The body's object is skipped when it is also the collider's own, or its components would
    // hear the event twice. The body is looked up after the first round, so changes made by those
    // callbacks count.
    GameObject& own = c.game_object();
    engine.for_each_live_component(own, f);
    Rigidbody* rb = c.attached_rigidbody();
    if (rb && &rb->game_object() != &own && rb->is_alive())
        engine.for_each_live_component(rb->game_object(), f);
}

bool both_live(const Collider& a, const Collider& b) {
    return a.is_active_and_enabled() && b.is_active_and_enabled();
}

} // namespace

// Callbacks run game code that can disable either collider, so both are checked again before each
// side is told. An event whose collider is no longer live is dropped, exits included.
void PhysicsWorld::deliver_events() {
    Impl& im = *m_impl;
    Engine& e = *m_engine;
    for (std::size_t k = 0; k < im.events.size(); ++k) {
        const ContactEvent ev = im.events[k];
        Collider& a = *ev.a;
        Collider& b = *ev.b;
        if (!both_live(a, b)) continue;
        switch (ev.kind) {
        case EventKind::TriggerEnter:
            notify(e, a, [&b](Component& c) { c.on_trigger_enter(b); });
            if (both_live(a, b)) notify(e, b, [&a](Component& c) { c.on_trigger_enter(a); });
            break;
        case EventKind::TriggerExit:
            notify(e, a, [&b](Component& c) { c.on_trigger_exit(b); });
            if (both_live(a, b)) notify(e, b, [&a](Component& c) { c.on_trigger_exit(a); });
            break;
        case EventKind::CollisionEnter: {
            // This span points straight into im.contacts, so that list must not change until the
            // callbacks return.
            const std::span<const ContactPoint> seen_by_a(im.contacts.data() + ev.first_contact,
                                                          ev.contact_count);
            const Collision for_a{&b, b.attached_rigidbody(), &b.game_object(),
                                  ev.relative_velocity, seen_by_a};
            notify(e, a, [&for_a](Component& c) { c.on_collision_enter(for_a); });
            if (!both_live(a, b)) break;
            // The second collider gets the same points from its own view: normal and velocity
            // negated, colliders exchanged, separation unchanged. If b falls at (0,-3,0) onto a
            // resting a, then a is told (0,-3,0) and b is told (0,3,0).
            im.flipped.clear();
            for (const ContactPoint& p : seen_by_a)
                im.flipped.push_back({p.point, -p.normal, p.separation, &b, &a});
            const Collision for_b{
                &a, a.attached_rigidbody(), &a.game_object(), -ev.relative_velocity,
                std::span<const ContactPoint>(im.flipped.data(), im.flipped.size())};
            notify(e, b, [&for_b](Component& c) { c.on_collision_enter(for_b); });
            break;
        }
        }
    }
}

} // namespace siren

// Queries on the world: rays, collider bounds, and the rays of vehicle wheels.

#include "platform/physics/bullet_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/game_object.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <algorithm>
#include <cmath>

namespace siren {

using detail::to_bt;
using detail::to_vec;

namespace {

// This flag is how the queries recognise trigger volumes.
bool has_contact_response(const btCollisionObject& o) {
    return (o.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) == 0;
}

// Exact ray against a box (slab test), `t` the box's world pose. A ray that starts inside the box
// does not hit it, as with every other shape.
bool ray_box(const btTransform& t, const btVector3& half, const btVector3& from,
             const btVector3& to, btScalar& fraction, btVector3& normal) {
    // The ray is moved into the box's own axes, where each pair of faces is a simple range. d
    // spans the whole segment, so all results are fractions of it. For half size 1 and a ray from
    // x = -5 to 5, the faces are crossed at 0.4 and 0.6; the hit is at 0.4 with normal (-1,0,0).
    const btTransform inv = t.inverse();
    const btVector3 o = inv * from;
    const btVector3 d = inv * to - o;
    btScalar enter = -BT_LARGE_FLOAT;
    btScalar leave = BT_LARGE_FLOAT;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        // The ray runs parallel to these two faces, so dividing would blow up. It either misses
        // outright or this axis sets no limit.
        if (std::fabs(d[i]) < btScalar(1e-12)) {
            if (std::fabs(o[i]) > half[i]) return false;
            continue;
        }
        const btScalar t1 = (-half[i] - o[i]) / d[i];
        const btScalar t2 = (half[i] - o[i]) / d[i];
        const btScalar near_t = std::min(t1, t2);
        // The ray is inside the box only once it has entered all three ranges, so the latest entry
        // counts, and its axis gives the face. Moving in the positive direction, it enters through
        // the negative face.
        if (near_t > enter) {
            enter = near_t;
            axis = i;
            side = d[i] > 0 ? btScalar(-1) : btScalar(1);
        }
        leave = std::min(leave, std::max(t1, t2));
    }
    // No axis means a ray of practically no length. A negative entry means the box lies behind or
    // the ray starts inside: from the centre of that same box, entry would be at -0.1. Above 1,
    // the box is beyond the ray's end.
    if (axis < 0 || enter > leave || enter < 0 || enter > 1) return false;
    fraction = enter;
    normal = t.getBasis().getColumn(axis) * side;
    return true;
}

// The closest hit, keeping the compound child that was hit.
//
// Bullet tests rays against convex shapes with an iterative cast that misses or misplaces hits on
// large boxes (a 1 km ground box drops rays at random spots, and a car sinks there), so boxes -
// on their own or in a compound - are tested exactly here and left out of Bullet's test.
struct ClosestHit final : btCollisionWorld::RayResultCallback {
    ClosestHit(const btVector3& from, const btVector3& to, bool hit_triggers,
               const btCollisionObject* skip)
        : m_from(from), m_to(to), m_hit_triggers(hit_triggers), m_skip(skip) {
        // Convex shapes other than boxes still use Bullet's cast, here in its GJK variant.
        // ChildHit copies the flags so that compound children are tested the same way.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    // Forwards hits on one compound child that is not a box.
    struct ChildHit final : btCollisionWorld::RayResultCallback {
        // Starting from the owner's closest fraction lets Bullet discard anything farther than a
        // hit already found on another child or object.
        ChildHit(const ClosestHit& owner, int child) : m_owner(owner), m_child(child) {
            m_flags = owner.m_flags;
            m_closestHitFraction = owner.m_closestHitFraction;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                                 bool normal_in_world) override {
            const btVector3 n =
                normal_in_world
                    ? r.m_hitNormalLocal
                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            // The child index known from the loop is recorded instead of the shape info, which for
            // a mesh child would hold a triangle number.
            m_owner.record(r.m_collisionObject, r.m_hitFraction, n, m_child);
            m_closestHitFraction = m_owner.m_closestHitFraction;
            return m_closestHitFraction;
        }
        const ClosestHit& m_owner;
        int m_child;
    };

    // Does real work besides filtering: boxes and compounds are tested right here, and returning
    // false then keeps Bullet from testing them again. Only other single shapes return true and
    // come back through addSingleResult.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!RayResultCallback::needsCollision(proxy)) return false;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == m_skip) return false;
        if (!m_hit_triggers && !has_contact_response(*o)) return false;
        // Without one of these tags the user pointer has no known type, and collider_of could not
        // name a collider.
        if (o->getUserIndex() != detail::kTagBody && o->getUserIndex() != detail::kTagCollider)
            return false;
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            test_box(*o, o->getWorldTransform(), static_cast<const btBoxShape&>(*shape), -1);
            return false;
        }
        if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return true;
        const auto& compound = static_cast<const btCompoundShape&>(*shape);
        const btTransform from(btMatrix3x3::getIdentity(), m_from);
        const btTransform to(btMatrix3x3::getIdentity(), m_to);
        for (int i = 0; i < compound.getNumChildShapes(); ++i) {
            const btCollisionShape* child = compound.getChildShape(i);
            // The loop index doubles as the index into the body's list of solids, so compound
            // children and that list must stay in the same order.
            const btTransform pose = o->getWorldTransform() * compound.getChildTransform(i);
            if (child->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                test_box(*o, pose, static_cast<const btBoxShape&>(*child), i);
                continue;
            }
            ChildHit sub(*this, i);
            btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(o), child,
                                            pose, sub);
        }
        return false;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        const btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                            : r.m_collisionObject->getWorldTransform().getBasis() *
                                                  r.m_hitNormalLocal;
        // The index may be a triangle number here. For an object tagged as a collider that does no
        // harm, since collider_of ignores the index there.
        record(r.m_collisionObject, r.m_hitFraction, n,
               r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        return m_closestHitFraction;
    }

    void test_box(const btCollisionObject& o, const btTransform& pose, const btBoxShape& box,
                  int child) const {
        btScalar fraction = 0;
        btVector3 normal;
        // Bullet stores a box's half sizes reduced by the collision margin; adding it back gives
        // the full surface.
        if (ray_box(pose, box.getHalfExtentsWithMargin(), m_from, m_to, fraction, normal))
            record(&o, fraction, normal, child);
    }

    // needsCollision is const in Bullet's interface; the closest hit so far is our only state.
    void record(const btCollisionObject* o, btScalar fraction, const btVector3& normal,
                int child) const {
        auto& self = const_cast<ClosestHit&>(*this);
        // The fraction starts at 1, so a hit exactly at the ray's end does not count, and of two
        // equal hits the first stays. Setting m_collisionObject is what makes hasHit true.
        if (fraction >= self.m_closestHitFraction) return;
        self.m_closestHitFraction = fraction;
        self.m_collisionObject = o;
        self.m_normal = normal;
        self.m_child = child;
    }

    btVector3 m_from;
    btVector3 m_to;
    bool m_hit_triggers;
    const btCollisionObject* m_skip;
    btVector3 m_normal{0, 1, 0};
    int m_child = -1;
};

} // namespace

void* detail::VehicleRaycaster::castRay(const btVector3& from, const btVector3& to,
                                        btVehicleRaycasterResult& result) {
    // Our own ray instead of Bullet's default: that one stops on trigger volumes, so a thin
    // trigger on the road would lift every wheel off the ground.
    ClosestHit cb(from, to, false, m_self);
    m_world->rayTest(from, to, cb);
    const btCollisionObject* hit = cb.hasHit() ? cb.m_collisionObject : nullptr;
    // Hits are filed by call order, so begin_step must run before each round and the wheels must
    // be cast in order, once each. With 4 wheels, calls 0 to 3 fill entries 0 to 3. A miss is
    // stored too, clearing the wheel's earlier hit.
    if (!m_hits.empty()) m_hits[m_call % m_hits.size()] = hit;
    ++m_call;
    // Null tells Bullet's vehicle that this wheel touches no ground.
    if (!hit) return nullptr;
    result.m_hitPointInWorld = from.lerp(to, cb.m_closestHitFraction);
    result.m_hitNormalInWorld = cb.m_normal.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    return const_cast<btCollisionObject*>(hit);
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance, RaycastHit& hit,
                           bool ignore_triggers) {
    const float len = glm::length(direction);
    // The negated comparisons also reject NaN, which fails every comparison. Adding the origin's
    // components checks them together, since one NaN or infinity spoils the sum.
    if (!(len > 1e-12f) || !(max_distance > 0.0f) || !std::isfinite(max_distance) ||
        !std::isfinite(len) || !std::isfinite(origin.x + origin.y + origin.z))
        return false;
    // Pending collider changes must reach the Bullet world before the ray is cast, or it would
    // test outdated shapes.
    sync();
    const Vec3 dir = direction / len;
    const btVector3 from = to_bt(origin);
    const btVector3 to = to_bt(origin + dir * max_distance);
    ClosestHit cb(from, to, !ignore_triggers, nullptr);
    m_impl->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    Collider* c = detail::collider_of(cb.m_collisionObject, cb.m_child);
    if (!c) return false;
    hit.collider = c;
    hit.rigidbody = c->attached_rigidbody();
    // The direction was normalised, so the segment is max_distance long whatever the length passed
    // in. Direction (0,0,2) with a maximum of 50 and a fraction of 0.2 gives 10 metres.
    hit.distance = cb.m_closestHitFraction * max_distance;
    hit.point = origin + dir * hit.distance;
    Vec3 n = to_vec(cb.m_normal);
    const float nl = glm::length(n);
    // A normal too short to normalise is replaced by one facing back along the ray.
    hit.normal = nl > 1e-12f ? n / nl : -dir;
    return true;
}

namespace {

// The closest hit of a swept sphere, with the same filters as the rays: own body skipped, triggers
// skipped on request, only the world's own objects.
struct ClosestSweep final : btCollisionWorld::ClosestConvexResultCallback {
    ClosestSweep(const btVector3& from, const btVector3& to, bool hit_triggers,
                 const btCollisionObject* skip)
        : ClosestConvexResultCallback(from, to), m_hit_triggers(hit_triggers), m_skip(skip) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == m_skip) return false;
        if (!m_hit_triggers && !has_contact_response(*o)) return false;
        return o->getUserIndex() == detail::kTagBody || o->getUserIndex() == detail::kTagCollider;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normal_in_world) override {
        // A compound reports its child as the "triangle" of the shape info.
        if (r.m_hitFraction < m_closestHitFraction)
            m_child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        // The base call lowers m_closestHitFraction to this hit, so the child has to be noted
        // before it; afterwards the comparison above would fail.
        return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
    }

    bool m_hit_triggers;
    const btCollisionObject* m_skip;
    int m_child = -1;
};

} // namespace

bool PhysicsWorld::sphere_cast(Vec3 origin, float radius, Vec3 direction, float max_distance,
                               RaycastHit& hit, const Rigidbody* ignore, bool ignore_triggers) {
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !(max_distance > 0.0f) || !std::isfinite(max_distance) ||
        !std::isfinite(len) || !(radius > 0.0f) || !std::isfinite(radius) ||
        !std::isfinite(origin.x + origin.y + origin.z))
        return false;
    sync();
    const Vec3 dir = direction / len;
    const btVector3 from = to_bt(origin);
    const btVector3 to = to_bt(origin + dir * max_distance);
    // Looked up after sync so that the pointer matches the world as it now stands. Without a body
    // to ignore, or with one that is not in the world, nothing is skipped.
    const btCollisionObject* skip = ignore && ignore->m_slot ? ignore->m_slot->body.get() : nullptr;
    ClosestSweep cb(from, to, !ignore_triggers, skip);
    const btSphereShape sphere(radius);
    m_impl->world.convexSweepTest(&sphere, btTransform(btMatrix3x3::getIdentity(), from),
                                  btTransform(btMatrix3x3::getIdentity(), to), cb);
    if (!cb.hasHit()) return false;
    Collider* c = detail::collider_of(cb.m_hitCollisionObject, cb.m_child);
    if (!c) return false;
    hit.collider = c;
    hit.rigidbody = c->attached_rigidbody();
    // This is how far the sphere's centre travels, not the distance to hit.point. A sphere of
    // radius 0.5 dropped from height 10 onto flat ground at 0 travels about 9.5, while the point
    // lies at about height 0.
    hit.distance = cb.m_closestHitFraction * max_distance;
    hit.point = to_vec(cb.m_hitPointWorld);
    Vec3 n = to_vec(cb.m_hitNormalWorld);
    const float nl = glm::length(n);
    hit.normal = nl > 1e-12f ? n / nl : -dir;
    // Callers can rely on the normal never pointing along the sweep.
    if (glm::dot(hit.normal, dir) > 0.0f) hit.normal = -hit.normal;
    return true;
}

Bounds PhysicsWorld::bounds_of(const Collider& c) {
    const Transform& t = c.transform();
    // Wheels need no shape from the world, so they are answered before the sync. The radius serves
    // as half size on every axis: 0.35 gives a cube 0.7 wide, whichever way the wheel faces.
    if (c.shape() == ColliderShape::Wheel) {
        const auto& w = static_cast<const WheelCollider&>(c);
        return {w.wheel_center(), Vec3(w.radius())};
    }
    sync();
    const detail::ColliderSlot* s = c.m_slot;
    // The slot is read after sync, which may just have built the shape. A collider without one,
    // such as a mesh collider with an empty mesh, gets a zero-size box.
    if (!s || !s->shape) return {t.position(), Vec3(0.0f)};
    // The pose comes from the transform rather than the Bullet object, so the box follows the
    // object's current placement. transform_point also applies the object's scale to the centre
    // offset.
    const btTransform pose(detail::to_bt(t.rotation()), to_bt(t.transform_point(c.center())));
    btVector3 lo;
    btVector3 hi;
    s->shape->getAabb(pose, lo, hi);
    return Bounds::from_min_max(to_vec(lo), to_vec(hi));
}

} // namespace siren

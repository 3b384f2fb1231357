/*
 * Keeps Bullet's objects in line with the scene's colliders and rigid bodies. Adding or changing a
 * component mainly marks its slot and sets the dirty flag; removal takes the Bullet objects out at
 * once. The next sync gives marked colliders an owner and a role, rebuilds the bodies concerned,
 * then builds stale static colliders. A body's solids form one compound around its centre of mass,
 * its triggers are separate objects and its wheels drive a raycast vehicle. Bullet holds raw
 * pointers to shapes, so an object has to leave the world before its shape is freed.
 */
#include "platform/physics/physics_world.h"

#include "platform/physics/box_collider.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/game_object.h"

#include <algorithm>
#include <cmath>

namespace siren {

using detail::BodySlot;
using detail::ChainPose;
using detail::ColliderSlot;
using detail::MeshEntry;
using detail::Role;
using detail::to_bt;

namespace {

// Lower limit for half extents and radii, so that a zero size or a zero scale still gives a shape
// with some volume.
constexpr float kMinExtent = 1e-4f;

// Composes the local placements from `from` up to (not including) `ancestor`. Returns false when
// `ancestor` is not above `from` any more.
bool chain_to(const Transform& from, const Transform& ancestor, ChainPose& out) {
    // When both transforms are the same, the loop does not run and this start value is the result:
    // the collider sits on the body's own object.
    out = ChainPose{};
    // Without rotation, an object at (1,0,0) whose parent sits at (5,0,0) with scale 2 gives
    // (1,0,0) after the first pass and (5,0,0) + 2 * (1,0,0) = (7,0,0) after the second.
    for (const Transform* t = &from; t != &ancestor; t = t->parent()) {
        if (!t) return false;
        // out is expressed in t's frame; move it into t's parent's frame.
        out.position =
            t->local_position() + t->local_rotation() * (t->local_scale() * out.position);
        out.rotation = t->local_rotation() * out.rotation;
        // Scales combine per axis, so the shear of a turned child under an uneven scale is not
        // represented.
        out.scale = t->local_scale() * out.scale;
    }
    return true;
}

Vec3 matrix_scale(const Mat4& m) {
    return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

btVector3 inertia_of(const btCollisionShape& shape, float mass) {
    btVector3 inertia(0, 0, 0);
    shape.calculateLocalInertia(mass, inertia);
    return inertia;
}

} // namespace

// --- lifetime ----------------------------------------------------------------------------

namespace {
btDefaultCollisionConstructionInfo pool_sizes(const PhysicsSettings& settings) {
    btDefaultCollisionConstructionInfo info;
    // Settings below 64 are raised to 64, and the one figure sizes both pools.
    const int pool = std::max(64, settings.contact_pool_size);
    info.m_defaultMaxPersistentManifoldPoolSize = pool;
    info.m_defaultMaxCollisionAlgorithmPoolSize = pool;
    return info;
}
} // namespace

PhysicsWorld::Impl::Impl(const PhysicsSettings& settings) : config(pool_sizes(settings)) {
    world.setGravity(to_bt(settings.gravity));
    world.getSolverInfo().m_numIterations = std::max(1, settings.solver_iterations);
    // Static objects never move by themselves: their boxes are refreshed only when we move them.
    world.setForceUpdateAllAabbs(false);
    // These set capacity only; the lists can still grow beyond it.
    raw.reserve(256);
    pairs.reserve(128);
    next_pairs.reserve(128);
    events.reserve(64);
    contacts.reserve(256);
    flipped.reserve(16);
}

PhysicsWorld::Impl::~Impl() {
    // Components normally leave before the world goes; take out whatever is left.
    for (auto& b : bodies) {
        if (b->body) world.removeRigidBody(b->body.get());
        for (ColliderSlot* t : b->triggers)
            if (t->object) world.removeCollisionObject(t->object.get());
    }
    // The role test leaves out body triggers, whose objects the loop above has already removed.
    for (auto& c : colliders)
        if (c->object && (c->role == Role::Static || c->role == Role::StaticTrigger))
            world.removeCollisionObject(c->object.get());
}

PhysicsWorld::PhysicsWorld(Engine& engine, PhysicsSettings settings)
    : m_engine(&engine), m_settings(settings), m_impl(std::make_unique<Impl>(settings)) {
    // At least 1 keeps the promise that a Collision has a contact point; a setting of 0 becomes 1
    // and 20 becomes 8.
    m_settings.max_contacts_per_event = std::clamp(m_settings.max_contacts_per_event, 1, 8);
}

PhysicsWorld::~PhysicsWorld() {
    // The slots die with m_impl right after this, so components still registered must not keep
    // pointers to them.
    for (auto& c : m_impl->colliders)
        c->collider->m_slot = nullptr;
    for (auto& b : m_impl->bodies)
        b->rb->m_slot = nullptr;
}

PhysicsWorld& PhysicsWorld::create(Engine& engine, PhysicsSettings settings) {
    // A second call does not fail: the caller gets the existing world and its own settings
    // argument is dropped.
    if (PhysicsWorld* w = engine.find_service<PhysicsWorld>()) {
        engine.log().error(
            "PhysicsWorld::create: this engine already has a physics world; its settings stay");
        return *w;
    }
    return engine.add_system<PhysicsWorld>(engine, settings);
}

void PhysicsWorld::set_gravity(Vec3 gravity) {
    // Kept in step with Bullet because apply_body_properties reads the gravity from here whenever
    // a body is rebuilt.
    m_settings.gravity = gravity;
    m_impl->world.setGravity(to_bt(gravity));
    // Bullet only hands the new gravity to awake bodies.
    for (auto& b : m_impl->bodies) {
        // A body that is not built yet gets the new value from apply_body_properties when it is.
        if (!b->body || b->kinematic) continue;
        b->body->setGravity(b->rb->use_gravity() ? to_bt(gravity) : btVector3(0, 0, 0));
        // A sleeping body is not integrated, so without this a resting one would stay put under
        // the new gravity.
        b->body->activate(true);
    }
}

std::size_t PhysicsWorld::body_count() const {
    return m_impl->bodies.size();
}
std::size_t PhysicsWorld::collider_count() const {
    return m_impl->colliders.size();
}

// Has the owner of each collider looked up again at the next sync. Colliders whose owner and role
// come out the same keep their Bullet objects.
void PhysicsWorld::refresh() {
    for (auto& c : m_impl->colliders)
        c->resolve = true;
    m_impl->dirty = true;
}

// --- registration ------------------------------------------------------------------------

namespace {

// Drops the remembered pairs that name c on either side, so that none keeps the address of a
// collider that has left.
void purge_pairs(std::vector<detail::PairRecord>& pairs, const Collider* c) {
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [c](const detail::PairRecord& p) { return p.ca == c || p.cb == c; }),
                pairs.end());
}

} // namespace

void PhysicsWorld::add_collider(Collider& c) {
    if (c.m_slot) return;
    auto slot = std::make_unique<ColliderSlot>();
    slot->collider = &c;
    // The slot is allocated on its own, so its address stays valid when the colliders vector
    // grows; m_slot, the statics list and the body lists rely on that.
    c.m_slot = slot.get();
    c.m_world = this;
    m_impl->colliders.push_back(std::move(slot));
    m_impl->dirty = true;
}

void PhysicsWorld::remove_collider(Collider& c) {
    ColliderSlot* slot = c.m_slot;
    if (!slot) return;
    Impl& im = *m_impl;
    if (slot->body) {
        // The body's compound still points at this collider's shape: take the body apart now.
        teardown_body(*slot->body);
    } else if (slot->object) {
        // Must come before release_mesh_of, which frees the shape this object points at.
        im.world.removeCollisionObject(slot->object.get());
    }
    release_mesh_of(*slot);
    purge_pairs(im.pairs, &c);
    // This list holds raw pointers, so the entry has to go before the slot itself is destroyed
    // below.
    im.statics.erase(std::remove(im.statics.begin(), im.statics.end(), slot), im.statics.end());
    im.colliders.erase(
        std::find_if(im.colliders.begin(), im.colliders.end(),
                     [slot](const std::unique_ptr<ColliderSlot>& s) { return s.get() == slot; }));
    c.m_slot = nullptr;
    // Also needed for the former owner: teardown_body left it without a Bullet body, and sync is
    // what builds it again.
    im.dirty = true;
}

// A structural change is one that can alter owner or role, such as turning a solid into a trigger;
// other changes leave both alone. An owning body is rebuilt as a whole, since its compound and
// inertia depend on the shape. Nothing is built here, so several changes between two steps cost
// one rebuild.
void PhysicsWorld::collider_changed(Collider& c, bool structural) {
    ColliderSlot* slot = c.m_slot;
    if (!slot) return;
    slot->shape_dirty = true;
    if (structural) slot->resolve = true;
    if (slot->body) slot->body->rebuild = true;
    m_impl->dirty = true;
}

void PhysicsWorld::add_body(Rigidbody& b) {
    if (b.m_slot) return;
    auto slot = std::make_unique<BodySlot>();
    slot->rb = &b;
    b.m_slot = slot.get();
    b.m_world = this;
    auto& bodies = m_impl->bodies;
    // Bodies stay sorted by id: with 3 and 8 present, 5 goes between them. The order in which
    // bodies are built and stepped thus does not depend on the order of registration.
    auto at = std::upper_bound(
        bodies.begin(), bodies.end(), b.id(),
        [](std::uint64_t id, const std::unique_ptr<BodySlot>& s) { return id < s->rb->id(); });
    bodies.insert(at, std::move(slot));
    // Colliders below may belong to this body now.
    for (auto& c : m_impl->colliders)
        c->resolve = true;
    m_impl->dirty = true;
}

void PhysicsWorld::remove_body(Rigidbody& b) {
    BodySlot* slot = b.m_slot;
    if (!slot) return;
    Impl& im = *m_impl;
    // Runs first, while the slot still lists its triggers and the shapes under its compound still
    // exist.
    teardown_body(*slot);
    for (auto& c : im.colliders) {
        if (c->body != slot) continue;
        // sync writes to the old body's slot when the owner changes, and this slot is about to be
        // freed.
        c->body = nullptr;
        // sync never assigns this role, so its test for an unchanged owner and role cannot skip
        // the collider.
        c->role = Role::None;
        c->shape_dirty = true;
        c->child_index = -1;
        c->wheel_index = -1;
    }
    for (auto& c : im.colliders)
        c->resolve = true; // they may fall to a body further up
    im.bodies.erase(
        std::find_if(im.bodies.begin(), im.bodies.end(),
                     [slot](const std::unique_ptr<BodySlot>& s) { return s.get() == slot; }));
    // From now on owner_of passes over this body and looks further up.
    b.m_slot = nullptr;
    im.dirty = true;
}

// A change that is not structural needs nothing here; before_step applies it when m_props_dirty is
// set.
void PhysicsWorld::body_changed(Rigidbody& b, bool structural) {
    if (!b.m_slot) return;
    if (structural) {
        b.m_slot->rebuild = true;
        for (auto& c : m_impl->colliders)
            c->resolve = true; // wheels depend on kinematic
        m_impl->dirty = true;
    }
}

// --- building ----------------------------------------------------------------------------

void PhysicsWorld::release_mesh_of(ColliderSlot& slot) {
    // Freed before the shared entry is let go, because a scaled mesh shape refers to the entry's
    // shape.
    slot.own_shape.reset();
    slot.shape = nullptr;
    if (!slot.mesh) return;
    MeshEntry* e = slot.mesh;
    slot.mesh = nullptr;
    if (--e->users > 0) return;
    // Searched by address, since the mesh's version may have moved on and its current key would
    // then miss this entry.
    for (auto it = m_impl->meshes.begin(); it != m_impl->meshes.end(); ++it)
        if (it->second.get() == e) {
            m_impl->meshes.erase(it);
            break;
        }
}

MeshEntry* PhysicsWorld::acquire_mesh(const std::shared_ptr<const CollisionMesh>& mesh) {
    // Three colliders using version 4 of a mesh share one entry with three users. After a change
    // they ask for version 5 and get a new entry, while the old one lasts until its last user
    // releases it.
    const detail::MeshKey key{mesh.get(), mesh->version()};
    auto it = m_impl->meshes.find(key);
    if (it == m_impl->meshes.end()) {
        auto e = std::make_unique<MeshEntry>();
        e->mesh = mesh;
        // Holding the block keeps the arrays alive and unchanged under Bullet, even when the mesh
        // is set again.
        e->data = mesh->data();
        // Bullet reads the mesh's own arrays (it never writes them): positions are three floats
        // each, indices 32-bit (below 2^31, the same bits as Bullet's int).
        static_assert(sizeof(Vec3) == 3 * sizeof(float) && sizeof(btScalar) == sizeof(float));
        static_assert(sizeof(std::uint32_t) == sizeof(int));
        const auto& vertices = e->data->vertices;
        const auto& indices = e->data->indices;
        e->array = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(indices.size() / 3),
            const_cast<int*>(reinterpret_cast<const int*>(indices.data())),
            static_cast<int>(3 * sizeof(int)), static_cast<int>(vertices.size()),
            const_cast<btScalar*>(reinterpret_cast<const btScalar*>(vertices.data())),
            static_cast<int>(3 * sizeof(float)));
        // The shape keeps a pointer to the array, so both live in the same entry. The flag asks
        // for quantized boxes in the tree.
        e->shape = std::make_unique<btBvhTriangleMeshShape>(e->array.get(), true);
        it = m_impl->meshes.emplace(key, std::move(e)).first;
    }
    // One count per slot, given back in release_mesh_of.
    ++it->second->users;
    return it->second.get();
}

// Builds the collider's shape for the given scale. Leaves slot.shape null when there is nothing to
// build (a wheel, a missing or empty mesh, a concave mesh on a dynamic body).
void PhysicsWorld::build_shape(ColliderSlot& slot, Vec3 scale, bool dynamic_body) {
    // Frees the old shape, so no Bullet object may still use it: build_body has taken the body
    // apart and build_static has removed the object by now.
    release_mesh_of(slot);
    // Remembered so that later steps can tell a real change of scale from an unchanged one.
    slot.scale = scale;
    slot.shape_dirty = false;
    const Vec3 s = glm::abs(scale);
    Collider& c = *slot.collider;
    switch (c.shape()) {
    case ColliderShape::Box: {
        // Bullet takes half extents: size (2,0,1) at scale (1,1,3) gives (1, 0.0001, 1.5).
        const Vec3 half =
            glm::max(static_cast<BoxCollider&>(c).size() * s * 0.5f, Vec3(kMinExtent));
        slot.own_shape = std::make_unique<btBoxShape>(to_bt(half));
        break;
    }
    case ColliderShape::Sphere: {
        // A sphere cannot be stretched, so the largest axis counts: radius 0.5 at scale (1,3,2)
        // becomes 1.5.
        const float r = static_cast<SphereCollider&>(c).radius() * std::max({s.x, s.y, s.z});
        slot.own_shape = std::make_unique<btSphereShape>(std::max(r, kMinExtent));
        break;
    }
    case ColliderShape::Capsule: {
        auto& cap = static_cast<CapsuleCollider&>(c);
        const int axis = static_cast<int>(cap.direction());
        const float along = s[axis];
        // The modulo picks the two other axes; for Z these are X and Y.
        const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
        const float r = std::max(cap.radius() * across, kMinExtent);
        // Bullet wants the length without the caps. Radius 0.5 and height 2 along Y at scale
        // (1,2,3) give r = 0.5 * 3 = 1.5 and a cylinder of 2 * 2 - 3 = 1. A height below both caps
        // gives 0, a sphere.
        const float cylinder = std::max(0.0f, cap.height() * along - 2.0f * r);
        if (axis == 0)
            slot.own_shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        else if (axis == 2)
            slot.own_shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        else
            slot.own_shape = std::make_unique<btCapsuleShape>(r, cylinder);
        break;
    }
    case ColliderShape::Mesh: {
        auto& mc = static_cast<MeshCollider&>(c);
        const auto& mesh = mc.shared_mesh();
        // Stored before the early exits, so that a mesh which yields no shape does not look
        // changed at each step.
        slot.mesh_version = mesh ? mesh->version() : 0;
        if (!mesh || mesh->empty()) break;
        if (mc.convex()) {
            auto hull = std::make_unique<btConvexHullShape>();
            for (Vec3 v : mesh->vertices())
                hull->addPoint(to_bt(v * scale), false);
            // The points were added without updating the box, so it is computed once for all of
            // them.
            hull->recalcLocalAabb();
            slot.own_shape = std::move(hull);
            break;
        }
        if (dynamic_body) {
            if (!slot.reported)
                m_engine->log().error(
                    "MeshCollider on '" + c.game_object().name() +
                    "': a concave mesh cannot move with a dynamic body; it is left out "
                    "(mark it convex or make the body kinematic)");
            // The flag lives in the slot, so rebuilding the body does not repeat the message.
            slot.reported = true;
            break;
        }
        slot.mesh = acquire_mesh(mesh);
        // At unit scale the shared shape serves directly. The return matters: the last line of
        // this method would overwrite slot.shape with the empty own_shape.
        if (s == Vec3(1.0f)) {
            slot.shape = slot.mesh->shape.get();
            return;
        }
        // Only the thin scaling wrapper belongs to this slot, so colliders of different scale
        // still share one tree.
        slot.own_shape =
            std::make_unique<btScaledBvhTriangleMeshShape>(slot.mesh->shape.get(), to_bt(s));
        break;
    }
    case ColliderShape::Wheel:
        break;
    }
    slot.shape = slot.own_shape.get();
}

// Can run twice in a row: sync takes the bodies apart and build_body does so again, finding
// nothing left. The colliders' own shapes stay in their slots.
void PhysicsWorld::teardown_body(BodySlot& bs) {
    Impl& im = *m_impl;
    if (bs.body) im.world.removeRigidBody(bs.body.get());
    for (ColliderSlot* t : bs.triggers)
        if (t->object) {
            im.world.removeCollisionObject(t->object.get());
            t->object.reset();
        }
    // Users go before what they use: the vehicle points at the raycaster and the body, and the
    // body at its compound or placeholder shape.
    bs.vehicle.reset();
    bs.raycaster.reset();
    bs.body.reset();
    bs.compound.reset();
    bs.placeholder.reset();
    bs.solids.clear();
    bs.triggers.clear();
    bs.wheels.clear();
    bs.rebuild = true;
}

namespace {

btVector3 constraint_factor(RigidbodyConstraints c, bool rotation) {
    using RC = RigidbodyConstraints;
    const RC x = rotation ? RC::FreezeRotationX : RC::FreezePositionX;
    const RC y = rotation ? RC::FreezeRotationY : RC::FreezePositionY;
    const RC z = rotation ? RC::FreezeRotationZ : RC::FreezePositionZ;
    // Bullet multiplies motion by these factors, so FreezePositionY alone gives (1,0,1) for the
    // linear one.
    return {has_all(c, x) ? 0.0f : 1.0f, has_all(c, y) ? 0.0f : 1.0f, has_all(c, z) ? 0.0f : 1.0f};
}

} // namespace

void PhysicsWorld::apply_body_properties(BodySlot& bs) {
    Rigidbody& rb = *bs.rb;
    btRigidBody& body = *bs.body;
    rb.m_props_dirty = false;
    // A kinematic body keeps the zero mass it was built with.
    if (bs.kinematic) return;
    const btCollisionShape* inertia_shape =
        bs.placeholder ? bs.placeholder.get() : bs.compound.get();
    // Bullet estimates a compound's inertia from its bounding box. A lone sphere of mass 1 and
    // radius 1 has 0.4 about each axis, while its box would give about 0.67.
    if (bs.compound && bs.compound->getNumChildShapes() == 1 &&
        bs.compound->getChildTransform(0) == btTransform::getIdentity())
        inertia_shape = bs.compound->getChildShape(0); // a single centred child: its exact inertia
    body.setMassProps(rb.m_mass, inertia_of(*inertia_shape, rb.m_mass));
    // Refreshes the world-space inverse inertia, which before_step uses for angular impulses.
    body.updateInertiaTensor();
    int flags = body.getFlags();
    if (rb.m_use_gravity) {
        body.setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(to_bt(m_settings.gravity));
    } else {
        // With this flag a change of the world's gravity passes the body by.
        body.setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    body.setLinearFactor(constraint_factor(rb.m_constraints, false));
    body.setAngularFactor(constraint_factor(rb.m_constraints, true));
    // Lets a resting body respond to its new mass, gravity or constraints.
    body.activate(true);
}

void PhysicsWorld::build_body(BodySlot& bs) {
    Impl& im = *m_impl;
    teardown_body(bs);
    // Has to follow teardown_body, which sets the flag.
    bs.rebuild = false;
    Rigidbody& rb = *bs.rb;
    Transform& t = rb.transform();
    bs.kinematic = rb.m_kinematic;
    // sync_body_children compares this copy and the scale below with the live values to notice
    // when the body needs a rebuild.
    bs.center_of_mass = rb.m_center_of_mass;
    bs.scale = t.lossy_scale();

    for (auto& c : im.colliders) {
        if (c->body != &bs) continue;
        if (c->role == Role::Child) bs.solids.push_back(c.get());
        if (c->role == Role::BodyTrigger) bs.triggers.push_back(c.get());
        if (c->role == Role::Wheel) bs.wheels.push_back(c.get());
    }
    // The first solid lends the body its friction and restitution, so a fixed order keeps that
    // choice independent of when colliders were enabled.
    auto by_id = [](const ColliderSlot* a, const ColliderSlot* b) {
        return a->collider->id() < b->collider->id();
    };
    std::sort(bs.solids.begin(), bs.solids.end(), by_id);
    std::sort(bs.triggers.begin(), bs.triggers.end(), by_id);
    std::sort(bs.wheels.begin(), bs.wheels.end(), by_id);

    // Solid children: the compound shape, relative to the centre of mass.
    bs.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(bs.solids.size()));
    std::vector<ColliderSlot*> used;
    used.reserve(bs.solids.size());
    for (ColliderSlot* c : bs.solids) {
        c->child_index = -1;
        // The collider has moved out from under the body; the call has already marked it for a new
        // owner at the next sync.
        if (!update_body_child_pose(bs, *c)) continue;
        build_shape(*c, bs.scale * c->chain.scale, !bs.kinematic);
        if (!c->shape) continue;
        // Read before the child is added, so it is the index the child will get;
        // sync_body_children later moves the child by it.
        c->child_index = bs.compound->getNumChildShapes();
        bs.compound->addChildShape(c->local, c->shape);
        used.push_back(c);
    }
    // Keeps just the colliders that have a child in the compound, so the checks for an empty list
    // below mean that nothing solid was built.
    bs.solids.swap(used);

    btCollisionShape* shape = bs.compound.get();
    // A Bullet body needs a shape. Without solids this sphere supplies the inertia, and the body
    // is added below so that it touches nothing.
    if (bs.solids.empty()) {
        bs.placeholder = std::make_unique<btSphereShape>(0.25f);
        shape = bs.placeholder.get();
    }
    const float mass = bs.kinematic ? 0.0f : rb.m_mass;
    // The inertia stays zero here; apply_body_properties computes it for a dynamic body.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, btVector3(0, 0, 0));
    info.m_linearDamping = 0.0f; // drag is ours: v *= max(0, 1 - drag * dt)
    info.m_angularDamping = 0.0f;
    info.m_friction = bs.solids.empty() ? 0.5f : bs.solids.front()->collider->friction();
    info.m_restitution = bs.solids.empty() ? 0.0f : bs.solids.front()->collider->restitution();
    // Bullet's origin is the centre of mass. An unturned object at (0,1,0) with its centre at
    // (0,-0.5,0) puts the body at (0,0.5,0); after_step subtracts the offset again.
    info.m_startWorldTransform =
        btTransform(to_bt(t.rotation()), to_bt(t.position() + t.rotation() * bs.center_of_mass));
    bs.body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *bs.body;
    body.setUserPointer(&bs);
    // The tag tells what the user pointer is: a BodySlot here, a ColliderSlot with kTagCollider.
    body.setUserIndex(detail::kTagBody);
    body.setInterpolationWorldTransform(body.getWorldTransform());
    if (bs.kinematic) {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setActivationState(DISABLE_DEACTIVATION);
    }
    // Motor torque does not wake a body in before_step or push_wheels, so a vehicle must not fall
    // asleep.
    if (!bs.wheels.empty() && !bs.kinematic) body.setActivationState(DISABLE_DEACTIVATION);
    if (bs.solids.empty()) {
        body.setCollisionFlags(body.getCollisionFlags() |
                               btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // With group and mask 0 the broadphase filter pairs it with nothing.
        im.world.addRigidBody(&body, 0, 0);
    } else if (bs.kinematic) {
        im.world.addRigidBody(&body, detail::kGroupKinematic, detail::kMaskKinematic);
    } else {
        im.world.addRigidBody(&body, detail::kGroupDynamic, detail::kMaskDynamic);
    }
    // Comes after the body was added, because addRigidBody can hand it the world's gravity; a body
    // with gravity off must end up with zero.
    apply_body_properties(bs);
    if (!bs.kinematic) {
        const btVector3 lf = body.getLinearFactor();
        const btVector3 af = body.getAngularFactor();
        // Carries the motion over a rebuild: m_velocity holds the last step's result or a value
        // set since. The factors cancel frozen axes.
        body.setLinearVelocity(to_bt(rb.m_velocity) * lf);
        body.setAngularVelocity(to_bt(rb.m_angular_velocity) * af);
    }

    // Triggers ride along as their own objects: a trigger inside the compound would push.
    for (ColliderSlot* c : bs.triggers) {
        if (!update_body_child_pose(bs, *c)) continue;
        // Passing false allows a concave mesh here even under a dynamic body, since the trigger is
        // an object of its own.
        build_shape(*c, bs.scale * c->chain.scale, false);
        if (!c->shape) continue;
        c->object = std::make_unique<btCollisionObject>();
        btCollisionObject& o = *c->object;
        o.setCollisionShape(c->shape);
        o.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                            btCollisionObject::CF_KINEMATIC_OBJECT);
        o.setActivationState(DISABLE_DEACTIVATION);
        o.setWorldTransform(body.getWorldTransform() * c->local);
        o.setInterpolationWorldTransform(o.getWorldTransform());
        o.setUserPointer(c);
        o.setUserIndex(detail::kTagCollider);
        // Set on both objects, as Bullet keeps such a list per object; otherwise the trigger could
        // report the body it rides on.
        o.setIgnoreCollisionCheck(&body, true);
        body.setIgnoreCollisionCheck(&o, true);
        im.world.addCollisionObject(&o, detail::kGroupBodyTrigger, detail::kMaskBodyTrigger);
    }

    if (!bs.wheels.empty() && !bs.kinematic) {
        bs.raycaster = std::make_unique<detail::VehicleRaycaster>(
            im.world, body, static_cast<int>(bs.wheels.size()));
        btRaycastVehicle::btVehicleTuning tuning;
        bs.vehicle = std::make_unique<btRaycastVehicle>(tuning, &body, bs.raycaster.get());
        bs.vehicle->setCoordinateSystem(0, 1, 2); // right X, up Y, forward Z (the default is Z up)
        for (ColliderSlot* c : bs.wheels) {
            update_body_child_pose(bs, *c);
            auto& w = static_cast<WheelCollider&>(*c->collider);
            const WheelColliderSettings& ws = w.settings();
            // A negative length means not set yet. On a rebuild the current length stays, so the
            // ramp in push_wheels goes on from where it was.
            if (w.m_rest_length < 0.0f) w.m_rest_length = ws.suspension_distance;
            const btMatrix3x3 basis = c->local.getBasis();
            c->wheel_index = bs.vehicle->getNumWheels();
            // Down is -Y and the axle -X in the wheel's own axes, turned into the body's by basis.
            // The last argument marks a wheel with positive local z as a front wheel.
            btWheelInfo& wi =
                bs.vehicle->addWheel(c->local.getOrigin(), basis * btVector3(0, -1, 0),
                                     basis * btVector3(-1, 0, 0), w.m_rest_length, ws.radius,
                                     tuning, c->collider->transform().local_position().z > 0.0f);
            // Keeps the wheel's angle across a rebuild instead of starting again at zero.
            wi.m_rotation = w.m_spin_angle * kDegToRad;
        }
    }
    // before_step treats a dynamic body whose matrix differs from this one as teleported.
    bs.written = t.local_to_world();
}

// Recomputes a body child's placement relative to the body's centre of mass. Returns false when
// the collider's object is no longer below the body's object.
bool PhysicsWorld::update_body_child_pose(BodySlot& bs, ColliderSlot& c) {
    if (!chain_to(c.collider->transform(), bs.rb->transform(), c.chain)) {
        m_impl->dirty = true;
        c.resolve = true;
        return false;
    }
    const Vec3 scale = bs.scale * c.chain.scale;
    // With body scale 2, a child at (1,0,0) and a collider centre of (0,1,0), this is (2,0,0) +
    // (0,2,0) = (2,2,0). A centre of mass at (0,0.5,0) then makes the local origin (2,1.5,0).
    const Vec3 center =
        c.chain.position * bs.scale + c.chain.rotation * (scale * c.collider->center());
    c.local = btTransform(to_bt(c.chain.rotation), to_bt(center - bs.center_of_mass));
    return true;
}

void PhysicsWorld::build_static(ColliderSlot& c) {
    Impl& im = *m_impl;
    if (c.object) {
        im.world.removeCollisionObject(c.object.get());
        c.object.reset();
    }
    const Transform& t = c.collider->transform();
    // before_step compares the matrix and version stored here to skip colliders that have not
    // moved.
    c.world = t.local_to_world();
    c.world_version = t.world_version();
    c.mesh_collider = c.collider->shape() == ColliderShape::Mesh;
    build_shape(c, matrix_scale(c.world), false);
    // The slot stays in the statics list without an object, so a mesh that is filled later is
    // still noticed by its version and built.
    if (!c.shape) return;
    const btTransform pose(to_bt(t.rotation()), to_bt(t.transform_point(c.collider->center())));
    if (c.role == Role::Static) {
        // Zero mass makes the body static in Bullet.
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, c.shape, btVector3(0, 0, 0));
        info.m_friction = c.collider->friction();
        info.m_restitution = c.collider->restitution();
        info.m_startWorldTransform = pose;
        auto body = std::make_unique<btRigidBody>(info);
        body->setUserPointer(&c);
        body->setUserIndex(detail::kTagCollider);
        // Taken before the move, because c.object holds the base type and addRigidBody needs the
        // derived one.
        btRigidBody* raw = body.get();
        c.object = std::move(body);
        im.world.addRigidBody(raw, detail::kGroupStatic, detail::kMaskStatic);
    } else {
        c.object = std::make_unique<btCollisionObject>();
        btCollisionObject& o = *c.object;
        o.setCollisionShape(c.shape);
        o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                            btCollisionObject::CF_NO_CONTACT_RESPONSE);
        o.setWorldTransform(pose);
        o.setInterpolationWorldTransform(pose);
        o.setUserPointer(&c);
        o.setUserIndex(detail::kTagCollider);
        im.world.addCollisionObject(&o, detail::kGroupStaticTrigger, detail::kMaskStaticTrigger);
        o.setActivationState(ISLAND_SLEEPING); // like static solids: only moving things test it
    }
}

BodySlot* PhysicsWorld::owner_of(const Collider& c) const {
    // Starts at the collider's own object, so the nearest body wins.
    for (Transform* t = &c.transform(); t; t = t->parent()) {
        Rigidbody* rb = t->game_object().get<Rigidbody>();
        // A Rigidbody that is not registered with this world is passed over, and the collider can
        // fall to one further up.
        if (rb && rb->m_slot && rb->m_world == this) return rb->m_slot;
    }
    return nullptr;
}

void PhysicsWorld::sync() {
    Impl& im = *m_impl;
    if (!im.dirty) return;
    // Cleared before the work, so that a collider found to have left its body during a build can
    // set it again for the next sync.
    im.dirty = false;
    // 1. Who belongs where.
    for (auto& cp : im.colliders) {
        ColliderSlot& c = *cp;
        if (!c.resolve) continue;
        c.resolve = false;
        BodySlot* owner = owner_of(*c.collider);
        Role role;
        if (c.collider->shape() == ColliderShape::Wheel)
            role = owner && !owner->rb->m_kinematic ? Role::Wheel : Role::Unused;
        else if (c.collider->is_trigger())
            role = owner ? Role::BodyTrigger : Role::StaticTrigger;
        else
            role = owner ? Role::Child : Role::Static;
        if (owner == c.body && role == c.role) continue;
        // The old body's compound may still point at this collider's shape.
        if (c.body) c.body->rebuild = true;
        // Only a standalone object is removed here; the object of a body trigger goes when its old
        // body is taken apart.
        if (!c.body && c.object) {
            im.world.removeCollisionObject(c.object.get());
            c.object.reset();
        }
        if (owner) owner->rebuild = true;
        c.shape_dirty = true;
        c.body = owner;
        c.role = role;
    }
    // 2. Bodies whose members or settings changed: take them all apart first, so no body's
    //    compound still points at a shape another body is about to rebuild.
    for (auto& b : im.bodies)
        if (b->rebuild) teardown_body(*b);
    for (auto& b : im.bodies)
        if (b->rebuild) build_body(*b);
    // 3. Static colliders.
    im.statics.clear();
    for (auto& cp : im.colliders) {
        ColliderSlot& c = *cp;
        if (c.role != Role::Static && c.role != Role::StaticTrigger) continue;
        im.statics.push_back(&c);
        // Unchanged statics keep their Bullet objects, so adding one collider does not rebuild the
        // rest.
        if (c.shape_dirty) build_static(c);
    }
}

} // namespace siren

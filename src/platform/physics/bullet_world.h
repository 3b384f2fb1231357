#pragma once
// Private to the physics module: the Bullet side of the world. Only the module's own .cpp files
// include this header; the module's public headers and everything above them never see Bullet.

#include "platform/physics/collision.h"
#include "platform/physics/collision_mesh.h"
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace siren {

class Collider;
class Rigidbody;
class WheelCollider;

namespace detail {

// Broadphase groups. Static things never meet static things; a trigger on a body also meets
// static solids (it moves), a static trigger does not.
enum : int {
    kGroupDynamic = 1,
    kGroupStatic = 2,
    kGroupKinematic = 4,
    kGroupStaticTrigger = 8,
    kGroupBodyTrigger = 16,
};
inline constexpr int kMaskDynamic =
    kGroupDynamic | kGroupStatic | kGroupKinematic | kGroupStaticTrigger | kGroupBodyTrigger;
inline constexpr int kMaskStatic = kGroupDynamic | kGroupBodyTrigger;
inline constexpr int kMaskKinematic = kGroupDynamic | kGroupStaticTrigger | kGroupBodyTrigger;
inline constexpr int kMaskStaticTrigger = kGroupDynamic | kGroupKinematic | kGroupBodyTrigger;
inline constexpr int kMaskBodyTrigger = kMaskDynamic;

// What a btCollisionObject's user pointer points at.
enum : int { kTagBody = 1, kTagCollider = 2 };

enum class Role {
    None,          // not resolved yet
    Static,        // solid without a body: its own static object
    StaticTrigger, // trigger without a body
    Child,         // solid child of a body's compound shape
    BodyTrigger,   // trigger that follows a body
    Wheel,         // wheel of a dynamic body's vehicle
    Unused,        // nothing to simulate (a wheel without a dynamic body)
};

// Placement of an object relative to an ancestor, composed from local values only, so an
// unchanged hierarchy gives bit-identical results every step.
struct ChainPose {
    Vec3 position{0.0f};
    Quat rotation = quat_identity();
    Vec3 scale{1.0f};
    bool operator==(const ChainPose&) const = default;
};

// A collision tree built from one version of a CollisionMesh, shared by its colliders.
struct MeshEntry {
    std::shared_ptr<const CollisionMesh> mesh; // keeps the address (the key) from being reused
    /// The block the tree was built from, read in place (a change of the mesh makes a new one).
    std::shared_ptr<const CollisionMesh::Data> data;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    int users = 0;
};
using MeshKey = std::pair<const CollisionMesh*, std::uint64_t>;

struct BodySlot;

struct ColliderSlot {
    Collider* collider = nullptr;
    BodySlot* body = nullptr;
    Role role = Role::None;
    bool resolve = true;  // find the owner and role again at the next sync
    int child_index = -1; // index in the body's compound, or -1
    int wheel_index = -1; // index in the body's vehicle, or -1
    std::unique_ptr<btCollisionShape> own_shape;
    btCollisionShape* shape = nullptr; // the shape in use: own_shape or a shared mesh tree
    MeshEntry* mesh = nullptr;
    std::uint64_t mesh_version = 0;
    std::unique_ptr<btCollisionObject> object; // Static, StaticTrigger and BodyTrigger roles
    Mat4 world{0.0f};                // Static roles: the object's world matrix at the last sync
    std::uint64_t world_version = 0; // Static roles: its transform's world version then
    bool mesh_collider = false;      // Static roles: a mesh collider (its mesh may change)
    ChainPose chain;  // body roles: placement relative to the body's object at the last sync
    Vec3 scale{1.0f}; // scale the shape was built with
    btTransform local =
        btTransform::getIdentity(); // body roles: pose relative to the centre of mass
    bool shape_dirty = true;
    bool reported = false; // an unusable setup was logged once
};

// Rays of a vehicle's wheels: skip the own body and anything without contact response.
class VehicleRaycaster final : public btVehicleRaycaster {
public:
    VehicleRaycaster(btDynamicsWorld& world, const btCollisionObject& self, int wheels)
        : m_world(&world), m_self(&self), m_hits(static_cast<std::size_t>(wheels), nullptr) {}
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override;
    void begin_step() { m_call = 0; }
    const btCollisionObject* hit(std::size_t wheel) const { return m_hits[wheel]; }

private:
    btDynamicsWorld* m_world;
    const btCollisionObject* m_self;
    std::vector<const btCollisionObject*> m_hits; // per wheel, in Bullet's wheel order
    std::size_t m_call = 0;
};

struct BodySlot {
    Rigidbody* rb = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> placeholder; // a body without solids
    std::vector<ColliderSlot*> solids;             // in compound child order (by collider id)
    std::vector<ColliderSlot*> triggers;           // by collider id
    std::vector<ColliderSlot*> wheels;             // in vehicle wheel order (by collider id)
    std::unique_ptr<VehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    Mat4 written{0.0f}; // the object's world matrix right after we last wrote or read it
    Vec3 scale{1.0f};   // the object's world scale the shapes were built with
    Vec3 center_of_mass{0.0f};
    bool kinematic = false;
    bool rebuild = true;
    // State before the last step, for the approach velocity of new contacts.
    btVector3 pre_velocity{0, 0, 0};
    btVector3 pre_angular{0, 0, 0};
    btVector3 pre_center{0, 0, 0};
};

// The collider a contact point or ray hit belongs to; `index` is the compound child index.
inline Collider* collider_of(const btCollisionObject* o, int index) {
    if (!o) return nullptr;
    if (o->getUserIndex() == kTagCollider)
        return static_cast<ColliderSlot*>(o->getUserPointer())->collider;
    if (o->getUserIndex() != kTagBody) return nullptr;
    const auto* b = static_cast<const BodySlot*>(o->getUserPointer());
    if (b->solids.empty()) return nullptr;
    // A concave child reports its triangle instead of its child index; fall back to the first.
    if (index >= 0 && static_cast<std::size_t>(index) < b->solids.size())
        return b->solids[static_cast<std::size_t>(index)]->collider;
    return b->solids.front()->collider;
}

struct PairRecord {
    std::uint64_t a = 0; // smaller collider id
    std::uint64_t b = 0;
    Collider* ca = nullptr;
    Collider* cb = nullptr;
    bool operator<(const PairRecord& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool same(const PairRecord& o) const { return a == o.a && b == o.b; }
};

struct RawContact {
    PairRecord pair;
    std::uint32_t sequence = 0;
    btVector3 point;
    btVector3 normal; // from cb toward ca
    float distance = 0.0f;
};

enum class EventKind { TriggerEnter, TriggerExit, CollisionEnter };

struct ContactEvent {
    EventKind kind;
    Collider* a;
    Collider* b;
    std::uint32_t first_contact = 0;
    std::uint32_t contact_count = 0;
    Vec3 relative_velocity{0.0f}; // of b relative to a
};

inline btVector3 to_bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 to_vec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion to_bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat to_quat(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

} // namespace detail

struct PhysicsWorld::Impl {
    explicit Impl(const PhysicsSettings& settings);
    ~Impl();

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<std::unique_ptr<detail::ColliderSlot>> colliders; // in order of enabling
    std::vector<std::unique_ptr<detail::BodySlot>> bodies;        // by Rigidbody id
    std::vector<detail::ColliderSlot*> statics;                   // Static and StaticTrigger roles
    std::map<detail::MeshKey, std::unique_ptr<detail::MeshEntry>> meshes;
    bool dirty = true; // something was added, removed or changed: sync before the next use

    // Contact tracking, reused every step so steady-state steps do not allocate.
    std::vector<detail::RawContact> raw;
    std::vector<detail::PairRecord> pairs; // touching after the last step, sorted
    std::vector<detail::PairRecord> next_pairs;
    std::vector<detail::ContactEvent> events;
    std::vector<ContactPoint> contacts;
    std::vector<ContactPoint> flipped;
};

} // namespace siren

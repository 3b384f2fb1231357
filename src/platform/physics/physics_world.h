#pragma once
// The physics world of one engine (Bullet inside; nothing of it shows here).
//
// There is one world per engine, an EngineSystem installed with create() (at start-up, or by a
// test) and reached with engine.service<PhysicsWorld>(); colliders and bodies need it when they
// are enabled. Each engine physics step (50 Hz) runs, after the behaviours'
// on_fixed_update:
//   1. colliders and bodies added, removed or re-parented since the last step are built;
//   2. moved static colliders and teleported or kinematic bodies are read from their transforms;
//   3. velocity sets, drag, impulses, forces and wheel inputs go into the bodies;
//   4. exactly one world step of the fixed length;
//   5. dynamic bodies are written back to their transforms, wheel readings updated;
//   6. contact events: pairs of colliders that began touching (trigger entry, collision entry) or
//      stopped overlapping (trigger exit), sorted by the colliders' ids, delivered outside the
//      world step to the behaviours on both colliders' objects and on their bodies' objects.
// A fresh world gives the same results for the same inputs, to the bit.

#include "platform/core/math.h"
#include "platform/physics/bounds.h"
#include "platform/physics/collision.h"
#include "platform/scene/engine.h"

#include <cstdint>
#include <memory>

namespace siren {

class Collider;
class CollisionMesh;
class Rigidbody;
class WheelCollider;
namespace detail {
struct BodySlot;
struct ColliderSlot;
struct MeshEntry;
} // namespace detail

struct PhysicsSettings {
    Vec3 gravity{0.0f, -9.81f, 0.0f};   ///< m/s²
    int solver_iterations = 10;         ///< constraint solver iterations per step
    float suspension_ramp_speed = 0.5f; ///< m/s at which a changed suspension distance is reached
    int max_contacts_per_event = 4;     ///< contact points handed to on_collision_enter (1..8)
    /// Contact manifolds and collision algorithms kept ready in pools (each, at least 64); a
    /// world that needs more allocates them one by one. A level uses a few hundred at most,
    /// and Bullet's default of 4096 each holds about 4 MB resident per world.
    int contact_pool_size = 1024;
};

class PhysicsWorld final : public EngineSystem {
public:
    PhysicsWorld(Engine& engine, PhysicsSettings settings = {});
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// Creates the engine's world with these settings and installs it as the engine's service. If
    /// one exists already it is kept, its settings are not changed, and an error line is logged.
    static PhysicsWorld& create(Engine& engine, PhysicsSettings settings = {});

    Engine& engine() const { return *m_engine; }
    const PhysicsSettings& settings() const { return m_settings; }
    Vec3 gravity() const { return m_settings.gravity; }
    /// Changes the gravity of every body, sleeping ones included.
    void set_gravity(Vec3 gravity);

    /// Closest hit along a ray from `origin` in `direction` (need not be normalised) up to
    /// `max_distance` metres. Sees the world as of the last step plus what was added since.
    /// Triggers are skipped while `ignore_triggers`. A ray that starts inside a collider does not
    /// hit that collider. Returns false (hit untouched) when nothing is hit or the ray is not a
    /// ray (zero direction, non-positive or non-finite distance, non-finite origin).
    bool raycast(Vec3 origin, Vec3 direction, float max_distance, RaycastHit& hit,
                 bool ignore_triggers = true);

    /// Closest hit of a sphere of `radius` metres swept from `origin` in `direction` (need not be
    /// normalised) up to `max_distance` metres: `hit.distance` is how far the centre travels before
    /// the sphere touches, `hit.point` the touching point. The colliders of `ignore` (a body, for
    /// a cast that starts inside its own car) and, while `ignore_triggers`, triggers are skipped;
    /// so is anything the sphere already overlaps at `origin`. Returns false (hit untouched) when
    /// nothing is hit or the cast is not one (zero direction, non-positive or non-finite distance
    /// or radius, non-finite origin).
    bool sphere_cast(Vec3 origin, float radius, Vec3 direction, float max_distance, RaycastHit& hit,
                     const Rigidbody* ignore = nullptr, bool ignore_triggers = true);

    /// Re-resolves which body each collider belongs to. The world does this by itself whenever a
    /// collider or body is enabled or disabled; call it after re-parenting an object that carries
    /// colliders under a different body (the engine does not report re-parenting).
    void refresh();

    /// Physics steps run so far.
    std::uint64_t step_count() const { return m_step_count; }
    /// Bodies, and colliders in the world (solid, trigger and wheel).
    std::size_t body_count() const;
    std::size_t collider_count() const;

    void on_fixed_step(float dt) override;

private:
    friend class Collider;
    friend class Rigidbody;
    friend class WheelCollider;
    struct Impl;

    void add_collider(Collider& c);
    void remove_collider(Collider& c);
    void collider_changed(Collider& c, bool structural);
    void add_body(Rigidbody& b);
    void remove_body(Rigidbody& b);
    void body_changed(Rigidbody& b, bool structural);
    Bounds bounds_of(const Collider& c);

    // Building (physics_world.cpp).
    void sync();
    detail::BodySlot* owner_of(const Collider& c) const;
    void build_body(detail::BodySlot& body);
    void teardown_body(detail::BodySlot& body);
    void apply_body_properties(detail::BodySlot& body);
    bool update_body_child_pose(detail::BodySlot& body, detail::ColliderSlot& c);
    void build_static(detail::ColliderSlot& c);
    void build_shape(detail::ColliderSlot& c, Vec3 scale, bool dynamic_body);
    detail::MeshEntry* acquire_mesh(const std::shared_ptr<const CollisionMesh>& mesh);
    void release_mesh_of(detail::ColliderSlot& c);
    // Stepping (physics_step.cpp) and contacts (physics_contacts.cpp).
    void remove_destroyed();
    void before_step(float dt);
    void sync_body_children(detail::BodySlot& body);
    void push_wheels(detail::BodySlot& body, float dt);
    void after_step(float dt);
    void read_wheels(detail::BodySlot& body, float dt);
    void find_contacts();
    void deliver_events();

    Engine* m_engine;
    PhysicsSettings m_settings;
    std::uint64_t m_step_count = 0;
    std::unique_ptr<Impl> m_impl;
};

} // namespace siren

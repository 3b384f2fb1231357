// Figures of a bump level being raced headless: the car driven by the autopilot, ten obstacles
// on the level and the damage panel on screen.
//   BM_RaceFrame       a whole engine frame (time, heap allocations per frame)
//   BM_RaceSteadyAllocations  heap allocations over 600 steady frames, no bookkeeping of ours
//   BM_RacePhysicsRatio  the level's physics step (every behaviour's physics step and the world
//                      step) against a bare Bullet step of the same colliders and the same car,
//                      alternately in one loop (goal: ratio <= 1.3)

#include "allocation_counter.h"
#include "app/game_app.h"
#include "bench_game.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collision_mesh.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "progress/saved_state.h"
#include "race/car_damage.h"
#include "race/obstacles_db.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace siren {
namespace {

// Simulated seconds per engine frame: 600 of these make 10 s, the restart interval of BM_RaceFrame
// and the length of BM_RaceSteadyAllocations.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kObstacles = 10;

// The constructor already runs restart(), so a benchmark receives a race that is past the
// countdown with the car being driven.
struct Race : BenchGame {
    // Obstacles found in the loaded scene plus those restart() added. It is counted afresh by each
    // restart, and less than kObstacles means there was no template to add.
    int obstacles = 0;

    Race() : BenchGame("siren-race-bench", true, 1) { restart(); }
    // Looked up on each call rather than kept, because restart() loads the scene again and a
    // pointer held from before it may be stale.
    CarController* car() { return engine().service<CarSceneManager>().active_car(); }

    // Bump level 1 from its start, topped up to ten obstacles beside the road ahead.
    void restart() {
        // Both choices are stored before load_scene(), so the load already finds them. The stored
        // index counts from 0.
        app->store().set_int(saved_state::kGameplayType, 1);
        app->store().set_int(saved_state::current_selected_level(GameplayType::Bumps), 0);
        engine().load_scene(scene_names::kRamps);
        // Two frames pass before the obstacles are counted and the car is read. The code below
        // dereferences car() without a test, so a car must be active by then.
        engine().step(kFrame);
        engine().step(kFrame);
        std::vector<GameObject*> made;
        ObstaclesDB* db = ObstaclesDB::instance.get();
        obstacles = 0;
        for (GameObject* o : all_obstacles())
            obstacles += o != nullptr;
        // The car's pose is read once, so the added obstacles line up along one straight line
        // however many there are.
        const Vec3 start = car()->transform().position();
        const Vec3 fwd = car()->transform().forward();
        const Vec3 side = car()->transform().right();
        // `i` numbers the added obstacles and places them, while `obstacles` holds the total and
        // ends the loop: with 7 in the level, i runs 0, 1, 2. A null database or an empty list
        // stops the loop at once, which also keeps the modulo below from dividing by zero.
        for (int i = 0; obstacles < kObstacles && db && !db->NormalObstacles.empty();
             ++i, ++obstacles) {
            // The templates are used in turn: with 4 of them, the sixth obstacle added (i = 5)
            // takes template 1.
            const Template& t =
                db->NormalObstacles[static_cast<std::size_t>(i) % db->NormalObstacles.size()];
            // Sides alternate: i = 0 stands 20 ahead and 3.4 to the left, i = 1 stands 32 ahead
            // and 3.4 to the right, i = 2 stands 44 ahead on the left again.
            const float s = i % 2 ? 1.0f : -1.0f;
            engine().instantiate(t,
                                 start + fwd * (20.0f + 12.0f * static_cast<float>(i)) +
                                     side * (s * 3.4f) + Vec3{0.0f, 0.1f, 0.0f},
                                 quat_identity());
        }
        engine().simulate(3.0f); // the countdown, then the autopilot drives
    }
    // Searches the whole scene from its roots. The pointers belong to the engine and are good
    // until the next scene load.
    std::vector<GameObject*> all_obstacles() {
        std::vector<GameObject*> out;
        std::vector<GameObject*> roots;
        engine().roots(roots);
        for (GameObject* r : roots)
            collect(r->transform(), out);
        return out;
    }
    static void collect(Transform& t, std::vector<GameObject*>& out) {
        // rfind() with position 0 is a prefix test: it matches "Obstacle" at the start of the name
        // and looks no further. The box collider must sit on the same object. A match does not end
        // the descent, so a matching child counts as well.
        if (t.game_object().name().rfind("Obstacle", 0) == 0 && t.game_object().get<BoxCollider>())
            out.push_back(&t.game_object());
        for (Transform* c : t.children())
            collect(*c, out);
    }
};

// Allocations per frame are the whole span's count less what the restarts cost, divided by the
// frames stepped.
void BM_RaceFrame(benchmark::State& state) {
    Race race;
    long long frames = 0, rebuilds = 0;
    const std::string key = "allocs_per_frame"; // made before the count starts
    // Inserts the map entry ahead of the counted span. The 16-character key is also longer than
    // libstdc++ keeps inside a string, so building it later would allocate too.
    state.counters[key] = 0.0;
    const long long before = bench::heap_allocations();
    for (auto _ : state) {
        race.engine().step(kFrame);
        if (++frames % 600 == 0) { // keep the car on the level: start again every 10 s
            state.PauseTiming();
            const long long a = bench::heap_allocations();
            race.restart();
            rebuilds += bench::heap_allocations() - a; // a scene build is not a steady frame
            const long long b = bench::heap_allocations();
            state.ResumeTiming();
            rebuilds += bench::heap_allocations() - b; // nor the benchmark's own bookkeeping
        }
    }
    // Read before the remaining counters are written, since inserting those entries allocates.
    const long long after = bench::heap_allocations();
    state.counters[key] =
        static_cast<double>(after - before - rebuilds) / static_cast<double>(std::max(1LL, frames));
    state.counters["obstacles"] = race.obstacles;
    state.counters["damage_panel"] = CarDamage::instance ? 1 : 0;
}
// The fixed count gives 3000 frames, or 50 simulated seconds, with restarts after frames 600,
// 1200, 1800, 2400 and 3000.
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// All 600 frames run inside a single benchmark iteration, so the loop's own work does not fall
// between the two counter reads. The reported time is therefore for 600 frames, not for one.
void BM_RaceSteadyAllocations(benchmark::State& state) {
    Race race;
    for (auto _ : state) {
        // The counter's key is made before the count starts and its entry inserted.
        const std::string key = "allocs_per_frame";
        state.counters[key] = 0.0;
        state.counters["allocations"] = 0.0;
        const long long before = bench::heap_allocations();
        for (int i = 0; i < 600; ++i)
            race.engine().step(kFrame);
        const long long after = bench::heap_allocations();
        state.counters[key] = static_cast<double>(after - before) / 600.0;
        // The raw total keeps small numbers readable: 3 allocations would show as just 0.005 per
        // frame.
        state.counters["allocations"] = static_cast<double>(after - before);
    }
}
BENCHMARK(BM_RaceSteadyAllocations)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- the same world in bare Bullet ----------------------------------------------------------

btVector3 bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
btQuaternion bt(Quat q) {
    // btQuaternion takes w last. Naming the components keeps this right whatever order Quat stores
    // them in.
    return {q.x, q.y, q.z, q.w};
}

// Bullet holds raw pointers to what is added to it, so this struct owns all of it. Members die in
// reverse order: the vehicle and bodies go before their shapes, and the world goes after both,
// which is why the destructor has to empty the world first.
struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btTriangleIndexVertexArray>> arrays;
    // The Bullet arrays point straight into these buffers. Growing the outer vector moves the
    // inner ones but keeps their heap storage, so the pointers hold as long as an inner vector is
    // not resized.
    std::vector<std::vector<float>> vertices;
    std::vector<std::vector<int>> indices;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::unique_ptr<btCompoundShape> chassis_shape;
    std::unique_ptr<btRigidBody> chassis;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    int statics = 0, triggers = 0;

    // Builds a Bullet shape with the object's scale baked in, because a btTransform pose here
    // carries just rotation and position. The result belongs to `shapes`. Null means an empty mesh
    // or a collider kind not handled here, and the caller skips it.
    btCollisionShape* shape_of(Collider& c) {
        // A mirrored object has a negative scale, which would give negative box extents.
        const Vec3 s = glm::abs(c.transform().lossy_scale());
        if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
            // Bullet takes half extents: size 4 at scale 0.5 gives 1. The floor of 0.005 keeps a
            // flat box from having no thickness.
            shapes.push_back(
                std::make_unique<btBoxShape>(bt(glm::max(box->size() * s * 0.5f, Vec3(0.005f)))));
            return shapes.back().get();
        }
        if (auto* mc = dynamic_cast<MeshCollider*>(&c)) {
            const auto& mesh = mc->shared_mesh();
            if (!mesh || mesh->empty()) return nullptr;
            auto& v = vertices.emplace_back();
            for (Vec3 p : mesh->vertices())
                v.insert(v.end(), {p.x * s.x, p.y * s.y, p.z * s.z});
            auto& ix = indices.emplace_back(mesh->indices().begin(), mesh->indices().end());
            // Both strides are 12 bytes: three ints per triangle and three floats per vertex,
            // tightly packed.
            arrays.push_back(std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(mesh->triangle_count()), ix.data(),
                static_cast<int>(3 * sizeof(int)), static_cast<int>(mesh->vertices().size()),
                v.data(), static_cast<int>(3 * sizeof(float))));
            // The triangle tree is built here, in the constructor, so its cost stays out of the
            // timed steps.
            shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(arrays.back().get(), true));
            return shapes.back().get();
        }
        return nullptr;
    }

    // Copies the scene as it stands now. Later restarts of the race do not rebuild this world, so
    // it relies on restart() laying out the same level.
    explicit BareWorld(Race& race) {
        world.setGravity({0, -9.81f, 0});
        // Bullet then refreshes the bounding boxes of active objects alone, so sleeping statics
        // cost nothing there.
        world.setForceUpdateAllAabbs(false);
        CarController* car = race.car();
        std::vector<Collider*> colliders;
        race.engine().find_objects_of_type<Collider>(colliders);
        for (Collider* c : colliders) {
            // The car's own colliders are left out because the car is built separately below; as
            // static shapes they would sit inside the chassis.
            if (dynamic_cast<WheelCollider*>(c) || c->transform().is_child_of(car->transform()) ||
                &c->transform() == &car->transform())
                continue;
            btCollisionShape* shape = shape_of(*c);
            if (!shape) continue;
            // The centre offset goes through the object's transform: centre (0, 1, 0) on an
            // unrotated, unscaled object at (5, 0, 0) gives (5, 1, 0).
            btTransform pose(bt(c->transform().rotation()),
                             bt(c->transform().transform_point(c->center())));
            if (c->is_trigger()) {
                auto o = std::make_unique<btCollisionObject>();
                o->setCollisionShape(shape);
                o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                     btCollisionObject::CF_NO_CONTACT_RESPONSE);
                o->setWorldTransform(pose);
                // The mask is everything but the static group, so triggers pair with the moving
                // chassis but not with the level around them.
                world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                         btBroadphaseProxy::AllFilter ^
                                             btBroadphaseProxy::StaticFilter);
                // addRigidBody() puts static bodies to sleep by itself, but addCollisionObject()
                // does not. Left active, the triggers would have their bounds updated in each
                // step.
                o->setActivationState(ISLAND_SLEEPING);
                objects.push_back(std::move(o));
                ++triggers;
            } else {
                // Mass 0 makes the body static. With no motion state, the pose comes from the
                // start transform.
                btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
                info.m_startWorldTransform = pose;
                auto b = std::make_unique<btRigidBody>(info);
                world.addRigidBody(b.get());
                objects.push_back(std::move(b));
                ++statics;
            }
        }

        // The car: its body box and its four wheels, as our car has them.
        auto* rb = car->game_object().get<Rigidbody>();
        const float mass = rb->mass();
        chassis_shape = std::make_unique<btCompoundShape>();
        std::vector<Collider*> own;
        car->game_object().get_all_in_children<Collider>(own);
        std::vector<WheelCollider*> wheels;
        for (Collider* c : own) {
            // Wheels are sorted out first: they become raycast wheels further down, not part of
            // the chassis shape.
            if (auto* w = dynamic_cast<WheelCollider*>(c)) {
                wheels.push_back(w);
                continue;
            }
            auto* box = dynamic_cast<BoxCollider*>(c);
            if (!box || c->is_trigger()) continue;
            shapes.push_back(std::make_unique<btBoxShape>(bt(box->size() * 0.5f)));
            // A box may sit on a child object, so its centre goes to world space and then back
            // into the car's frame.
            const Vec3 local = car->transform().inverse_transform_point(
                c->transform().transform_point(c->center()));
            chassis_shape->addChildShape(btTransform(btQuaternion::getIdentity(), bt(local)),
                                         shapes.back().get());
        }
        btVector3 inertia;
        // Needs the complete compound, so it comes after the last child shape is added.
        chassis_shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, chassis_shape.get(), inertia);
        chassis = std::make_unique<btRigidBody>(info);
        // A sleeping chassis would make the bare step cheaper and flatter the wrong side of the
        // ratio.
        chassis->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(chassis.get());
        raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
        btRaycastVehicle::btVehicleTuning tuning;
        // The first wheel's settings serve all the wheels; a car without wheels gets the defaults.
        const WheelColliderSettings ws =
            wheels.empty() ? WheelColliderSettings{} : wheels.front()->settings();
        // btRaycastVehicle multiplies the suspension force by the chassis mass, so the mass is
        // divided out here: a spring of 45000 on 1500 kg becomes 30.
        tuning.m_suspensionStiffness = ws.spring / mass;
        tuning.m_suspensionCompression = ws.damper_compression / mass;
        tuning.m_suspensionDamping = ws.damper_relaxation / mass;
        tuning.m_frictionSlip = ws.friction_slip;
        tuning.m_maxSuspensionTravelCm = ws.max_travel * 100.0f;
        tuning.m_maxSuspensionForce = ws.max_suspension_force;
        vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), raycaster.get());
        vehicle->setCoordinateSystem(0, 1, 2);
        for (WheelCollider* w : wheels) {
            const Vec3 at = car->transform().inverse_transform_point(w->transform().position());
            // Suspension points down and the axle along -x. A wheel ahead of the car's origin is
            // marked as front, and step() steers the front wheels and drives the others.
            btWheelInfo& wi =
                vehicle->addWheel(bt(at), {0, -1, 0}, {-1, 0, 0}, ws.suspension_distance, ws.radius,
                                  tuning, at.z > 0.0f);
            wi.m_rollInfluence = ws.roll_influence;
        }
        world.addAction(vehicle.get());
    }
    ~BareWorld() {
        // Unhooks everything while the bodies still exist, since the members are destroyed after
        // this body.
        world.removeAction(vehicle.get());
        world.removeRigidBody(chassis.get());
        for (auto& o : objects)
            world.removeCollisionObject(o.get());
    }
    // The bare car takes our car's state, so both steps meet the same contacts.
    void follow(CarController& car) {
        auto* rb = car.game_object().get<Rigidbody>();
        chassis->setWorldTransform(
            btTransform(bt(car.transform().rotation()), bt(car.transform().position())));
        // Without the velocities the bare car would go on with its own motion from our car's
        // position and drift to other contacts within the step.
        chassis->setLinearVelocity(bt(rb->velocity()));
        chassis->setAngularVelocity(bt(rb->angular_velocity()));
    }
    // Steering is in radians. The force applies to each non-front wheel, so 2000 on two rear
    // wheels pushes with 4000 in all.
    void step(float steer_radians, float force) {
        for (int i = 0; i < vehicle->getNumWheels(); ++i) {
            const bool front = vehicle->getWheelInfo(i).m_bIsFrontWheel;
            vehicle->setSteeringValue(front ? steer_radians : 0.0f, i);
            vehicle->applyEngineForce(front ? 0.0f : force, i);
        }
        // With 0 substeps Bullet advances exactly once by the given time, without its accumulator
        // or interpolation.
        world.stepSimulation(0.02f, 0, 0.02f);
    }
};

// What the engine runs in one physics step of the level: every started behaviour's physics
// step, then the world step with its contact events.
struct OurStep {
    Race& race;
    // Pointers into the loaded scene: after a restart, collect() has to run before the next
    // step().
    std::vector<Component*> behaviours;
    PhysicsWorld& world;
    explicit OurStep(Race& r) : race(r), world(r.engine().service<PhysicsWorld>()) { collect(); }
    void collect() {
        behaviours.clear();
        race.engine().find_objects_of_type<Component>(behaviours);
    }
    void step() {
        // Started and enabled are tested at each step, as they can change between steps. The walk
        // and its tests are part of the timed cost.
        for (Component* c : behaviours)
            if (c->has_started() && c->is_active_and_enabled()) c->on_fixed_update();
        world.on_fixed_step(0.02f);
    }
};

void BM_RacePhysicsRatio(benchmark::State& state) {
    Race race;
    BareWorld bare(race);
    OurStep ours(race);
    using Clock = std::chrono::steady_clock;
    Clock::duration t_ours{}, t_bare{};
    long long steps = 0;
    for (auto _ : state) {
        CarController* car = race.car();
        const WheelCollider* front = nullptr;
        std::vector<WheelCollider*> wheels;
        car->game_object().get_all_in_children<WheelCollider>(wheels);
        if (!wheels.empty()) front = wheels.front();
        // Copied before our step runs, so both sides start from the same state. This and the wheel
        // search lie outside both measured spans.
        bare.follow(*car);
        const float steer = front ? front->steer_angle() * kDegToRad : 0.0f;
        const auto a = Clock::now();
        ours.step();
        const auto b = Clock::now();
        bare.step(steer, 2000.0f);
        const auto c = Clock::now();
        t_ours += b - a;
        t_bare += c - b;
        // 500 steps of 0.02 s are 10 s of driving.
        if (++steps % 500 == 0) { // keep the car on the level
            state.PauseTiming();
            race.restart();
            ours.collect();
            state.ResumeTiming();
        }
    }
    const double n = static_cast<double>(steps);
    state.counters["siren_us"] = std::chrono::duration<double, std::micro>(t_ours).count() / n;
    state.counters["bullet_us"] = std::chrono::duration<double, std::micro>(t_bare).count() / n;
    // A ratio of total times, not a mean of ratios: 90 us against 75 us gives 1.2, and slow steps
    // weigh more.
    state.counters["ratio"] = std::chrono::duration<double>(t_ours).count() /
                              std::chrono::duration<double>(t_bare).count();
    state.counters["static_colliders"] = bare.statics;
    state.counters["triggers"] = bare.triggers;
    state.counters["obstacles"] = race.obstacles;
}
// The library's own time per iteration covers both steps and the preparation; the counters hold
// the separate figures.
BENCHMARK(BM_RacePhysicsRatio)->Iterations(3000);

} // namespace
} // namespace siren

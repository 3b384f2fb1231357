// One physics step of the test car driving circles among 200+ static boxes:
//   BM_SirenFixedStep  the car's physics step and the world step, as the engine runs them
//   BM_SirenFrame      a whole engine frame of one physics step (adds the wheel visuals)
//   BM_BareBullet      the same world built and stepped with Bullet directly
//   BM_StepRatio       both, alternately in one loop: the cost ratio (goal <= 1.1)
//   BM_ChaseCast       the chase camera's probe, a 0.35 m sphere cast (/1; a ray /0 for scale),
//                      60 m out from the car at box height, sweeping round through the boxes
// Heap allocations are counted over the timed steps (goal: zero in steady state), both through
// operator new and through Bullet's own allocator.

#include "platform/car/car_controller.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/game_object.h"
#include "support/physics_fixture.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// --- allocation counting -------------------------------------------------------------------

namespace {
// Atomic because operator new may be called from several threads. Relaxed order is enough for a
// plain tally.
std::atomic<long> g_news{0};
// Kept apart from g_news without overlap: bullet_alloc() calls malloc directly and does not pass
// through operator new.
std::atomic<long> g_bullet_allocs{0};

void* bullet_alloc(std::size_t size) {
    g_bullet_allocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void bullet_free(void* p) {
    std::free(p);
}

// Route Bullet's allocations through the counter before any Bullet object exists.
const bool g_bullet_hooked = [] {
    // Runs during static initialisation, as the initialiser of a constant that exists for this
    // purpose. The two functions are set as a pair, since memory from one has to be released by
    // the other.
    btAlignedAllocSetCustom(bullet_alloc, bullet_free);
    return true;
}();

void* counted_new(std::size_t size) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, while operator new must
    // return a valid pointer even for size 0. Hence the one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* counted_new_aligned(std::size_t size, std::align_val_t align) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100
    // bytes at alignment 64 become 128.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
} // namespace

// These replacements hold for the whole program, so library and engine allocations are counted
// too. The standard nothrow forms call the plain ones and are counted as well.
void* operator new(std::size_t size) {
    return counted_new(size);
}
void* operator new[](std::size_t size) {
    return counted_new(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return counted_new_aligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return counted_new_aligned(size, a);
}
// Memory from malloc and from aligned_alloc is released by the same free(), so all the delete
// forms can share it. Frees are not counted.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace siren {
namespace {

constexpr float kDt = 0.02f;
// Side of the square ground. It reaches 150 m from the middle, and the outermost boxes end at 113
// m.
constexpr float kGround = 300.0f;
constexpr float kBox = 2.0f;
constexpr float kSpacing = 16.0f;
// Boxes per side. An odd count centres the grid on the origin: index 0 lies at -112, index 7 at 0
// and index 14 at 112.
constexpr int kGrid = 15;
constexpr float kClear = 40.0f;     // no boxes within this radius: the car's circle
constexpr float kCruiseKmh = 30.0f; // both cars hold about this speed on a circle of about 9 m
constexpr float kSteerInput = 0.6f; // our car: 17 degrees at 30 km/h
constexpr float kSteerAngle = 0.3f; // the bare car: 17 degrees (radians)
// 8 simulated seconds, so that speed, contacts and buffers have settled before anything is
// counted.
constexpr int kWarmupSteps = 400;

// Both worlds place their boxes through this one walk, which keeps their layouts identical.
template <class F> void for_each_box(F&& f) {
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) {
            const float x = (static_cast<float>(i) - (kGrid - 1) * 0.5f) * kSpacing;
            const float z = (static_cast<float>(j) - (kGrid - 1) * 0.5f) * kSpacing;
            // Compares squares, so no root is needed. The grid point (32, 16) gives 1280, below
            // 1600, and is skipped; (32, 32) gives 2048 and gets a box.
            if (x * x + z * z < kClear * kClear) continue;
            f(x, z);
        }
}

// Counts with the same walk, so the figure follows the constants: 225 grid points less the 21 in
// the clearing leave 204.
int box_count() {
    int n = 0;
    for_each_box([&](float, float) { ++n; });
    return n;
}

// --- our side -------------------------------------------------------------------------------

struct SirenWorld {
    testkit::PhysicsFixture f{kGround};
    CarController* car = nullptr;
    SirenWorld() {
        f.engine.build([&] {
            for_each_box([&](float x, float z) {
                GameObject& o = f.engine.create_object("Box");
                // Raised by half its height, so the box stands on the ground at y = 0.
                o.transform().set_position({x, kBox * 0.5f, z});
                o.add<BoxCollider>().set_size(Vec3(kBox));
            });
        });
        car = &f.spawn_car({0.0f, 0.6f, 0.0f});
        // The warm-up uses whole engine frames, not fixed_step(), so the engine has run the car's
        // normal cycle before a benchmark calls its update directly.
        for (int i = 0; i < kWarmupSteps; ++i)
            frame();
    }
    // An on-off governor: half throttle below the cruise speed and none at or above it, so the
    // speed hovers around 30 km/h.
    void drive() {
        car->set_input(
            DriveInput{car->speed_kmh() < kCruiseKmh ? 0.5f : 0.0f, 0.0f, kSteerInput, false});
    }
    // What the engine runs in one physics step for this scene.
    void fixed_step() {
        // The input comes first, then the car's update that uses it, then the world step that
        // moves the body. Another order would act on values one step old.
        drive();
        car->on_fixed_update();
        f.world.on_fixed_step(kDt);
    }
    void frame() {
        drive();
        // The engine runs the physics step itself here, so the car's update must not be called by
        // hand as well.
        f.engine.step(kDt);
    }
};

// --- the same world in bare Bullet ----------------------------------------------------------

struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::unique_ptr<btCompoundShape> chassis_shape;
    std::unique_ptr<btRigidBody> chassis;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    // The chassis pose copied after each step, which gives the benchmarks a result to consume and
    // a height to report.
    btTransform pose;

    void add_static(const btVector3& half, const btVector3& at) {
        shapes.push_back(std::make_unique<btBoxShape>(half));
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes.back().get());
        info.m_startWorldTransform.setOrigin(at);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }

    BareWorld() {
        world.setGravity({0, -9.81f, 0});
        world.setForceUpdateAllAabbs(false);
        // A slab 1 m thick with its centre at -0.5, so its top lies at y = 0.
        add_static({kGround * 0.5f, 0.5f, kGround * 0.5f}, {0, -0.5f, 0});
        for_each_box([&](float x, float z) {
            add_static(btVector3(1, 1, 1) * (kBox * 0.5f), {x, kBox * 0.5f, z});
        });

        const WheelColliderSettings ws;
        const float mass = 1500.0f;
        chassis_shape = std::make_unique<btCompoundShape>();
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.9f, 0.5f, 2.4f)));
        // The compound lets the box, 1.8 x 1.0 x 4.8 m, sit 0.35 m above the body's origin. That
        // origin is the centre of mass, so the car's weight lies low.
        chassis_shape->addChildShape(btTransform(btQuaternion::getIdentity(), {0, 0.35f, 0}),
                                     shapes.back().get());
        btVector3 inertia;
        chassis_shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, chassis_shape.get(), inertia);
        info.m_startWorldTransform.setOrigin({0, 0.6f, 0});
        chassis = std::make_unique<btRigidBody>(info);
        // Keeps the chassis from falling asleep, which would make later steps cheaper than real
        // ones.
        chassis->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(chassis.get());

        raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
        btRaycastVehicle::btVehicleTuning tuning;
        // Bullet multiplies the suspension force by the chassis mass again, so spring and dampers
        // are given per unit of mass.
        tuning.m_suspensionStiffness = ws.spring / mass;
        tuning.m_suspensionCompression = ws.damper_compression / mass;
        tuning.m_suspensionDamping = ws.damper_relaxation / mass;
        tuning.m_frictionSlip = ws.friction_slip;
        // Bullet wants centimetres here: 0.2 m becomes 20.
        tuning.m_maxSuspensionTravelCm = ws.max_travel * 100.0f;
        tuning.m_maxSuspensionForce = ws.max_suspension_force;
        vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), raycaster.get());
        // Axis indices for right, up and forward: x, y and z.
        vehicle->setCoordinateSystem(0, 1, 2);
        for (float x : {-0.78f, 0.78f})
            for (float z : {1.35f, -1.35f}) {
                // The order of the loops makes wheels 0 and 2 front and 1 and 3 rear. step() goes
                // by the front flag, not by the index.
                btWheelInfo& w =
                    vehicle->addWheel({x, 0.05f, z}, {0, -1, 0}, {-1, 0, 0}, ws.suspension_distance,
                                      ws.radius, tuning, z > 0);
                w.m_rollInfluence = ws.roll_influence;
            }
        world.addAction(vehicle.get());
        // Has to come last: step() needs the wheels and the vehicle registered with the world.
        for (int i = 0; i < kWarmupSteps; ++i)
            step();
    }
    ~BareWorld() {
        world.removeAction(vehicle.get());
        world.removeRigidBody(chassis.get());
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
    }
    void step() {
        // Rear-wheel drive holding the cruise speed on a fixed steer, like our car's circle.
        const float force =
            std::fabs(vehicle->getCurrentSpeedKmHour()) < kCruiseKmh ? 2000.0f : 0.0f;
        // Steering and force are set before stepSimulation(), because the vehicle runs as an
        // action inside it and reads them there.
        for (int i = 0; i < 4; ++i) {
            const bool front = vehicle->getWheelInfo(i).m_bIsFrontWheel;
            vehicle->setSteeringValue(front ? kSteerAngle : 0.0f, i);
            vehicle->applyEngineForce(front ? 0.0f : force, i);
        }
        // 0 substeps means one step of exactly kDt, with no time carried over to the next call.
        world.stepSimulation(kDt, 0, kDt);
        pose = chassis->getWorldTransform();
    }
};

// Takes differences of the counters, not their totals. 2 allocations over 1000 steps show as
// 0.002, so even a rare one is visible.
void report_allocations(benchmark::State& state, long news, long bullet) {
    const double steps = static_cast<double>(state.iterations());
    state.counters["new_per_step"] = static_cast<double>(news) / steps;
    state.counters["bullet_allocs_per_step"] = static_cast<double>(bullet) / steps;
}

void BM_SirenFixedStep(benchmark::State& state) {
    SirenWorld w;
    // Read after the world is built and warmed up, which leaves that work out of the count.
    const long news = g_news.load();
    const long bullet = g_bullet_allocs.load();
    for (auto _ : state)
        w.fixed_step();
    // The counters are read as arguments, before the call inserts any entry into the state's map.
    report_allocations(state, g_news.load() - news, g_bullet_allocs.load() - bullet);
    state.counters["static_boxes"] = box_count();
    // Speed and height show whether the car was still circling on the ground: the speed should be
    // near kCruiseKmh.
    state.counters["speed_kmh"] = static_cast<double>(w.car->speed_kmh());
    state.counters["height"] = static_cast<double>(w.car->transform().position().y);
}
BENCHMARK(BM_SirenFixedStep);

void BM_SirenFrame(benchmark::State& state) {
    SirenWorld w;
    const long news = g_news.load();
    const long bullet = g_bullet_allocs.load();
    for (auto _ : state)
        w.frame();
    report_allocations(state, g_news.load() - news, g_bullet_allocs.load() - bullet);
}
BENCHMARK(BM_SirenFrame);

void BM_BareBullet(benchmark::State& state) {
    BareWorld w;
    const long news = g_news.load();
    const long bullet = g_bullet_allocs.load();
    for (auto _ : state) {
        w.step();
        benchmark::DoNotOptimize(w.pose);
    }
    report_allocations(state, g_news.load() - news, g_bullet_allocs.load() - bullet);
    state.counters["speed_kmh"] = static_cast<double>(w.vehicle->getCurrentSpeedKmHour());
    state.counters["height"] = static_cast<double>(w.pose.getOrigin().y());
}
BENCHMARK(BM_BareBullet);

void BM_StepRatio(benchmark::State& state) {
    // Each world warms up in its constructor and then drives its own circle; no state is copied
    // between them.
    SirenWorld ours;
    BareWorld bare;
    using Clock = std::chrono::steady_clock;
    Clock::duration t_ours{};
    Clock::duration t_bare{};
    for (auto _ : state) {
        const auto a = Clock::now();
        ours.fixed_step();
        // One reading ends our span and starts the bare one, so three clock calls time both.
        const auto b = Clock::now();
        bare.step();
        const auto c = Clock::now();
        benchmark::DoNotOptimize(bare.pose);
        t_ours += b - a;
        t_bare += c - b;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["siren_us"] = std::chrono::duration<double, std::micro>(t_ours).count() / n;
    state.counters["bullet_us"] = std::chrono::duration<double, std::micro>(t_bare).count() / n;
    // The sums are divided, so a slow step counts by its length.
    state.counters["ratio"] = std::chrono::duration<double>(t_ours).count() /
                              std::chrono::duration<double>(t_bare).count();
}
BENCHMARK(BM_StepRatio);

// The world is not stepped inside the loop: the car stands still and just the direction changes,
// so the casts alone are measured.
void BM_ChaseCast(benchmark::State& state) {
    SirenWorld w;
    const bool sphere = state.range(0) != 0;
    const long news = g_news.load();
    const long bullet = g_bullet_allocs.load();
    long hits = 0;
    // In degrees. 7 and 360 share no factor, so the first 360 casts meet every whole degree once.
    float heading = 0.0f;
    for (auto _ : state) {
        // Sweep round the car so the probe meets boxes at some headings and not at others.
        heading += 7.0f;
        Vec3 from = w.car->transform().position();
        // Half the height of a box. With a level direction, the probe stays clear of the ground
        // and meets the boxes at mid-height.
        from.y = 1.0f;
        const Vec3 to{std::sin(heading * kDegToRad), 0.0f, std::cos(heading * kDegToRad)};
        RaycastHit hit;
        const bool h = sphere
                           ? w.f.world.sphere_cast(from, 0.35f, to, 60.0f, hit, w.car->rigidbody())
                           : w.f.world.raycast(from, to, 60.0f, hit);
        hits += h ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    report_allocations(state, g_news.load() - news, g_bullet_allocs.load() - bullet);
    // Between 0 and 1: 3 hits in 4 casts give 0.75. Times compare fairly between runs with a
    // similar share.
    state.counters["hit_share"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ChaseCast)->Arg(1)->Arg(0);

} // namespace
} // namespace siren

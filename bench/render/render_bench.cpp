// Renderer costs on the screenshot tests' demo scene (about 50 objects: ground, road, ramp, a car
// on wheels, a ball and 40 crates; a sun with shadows; fog; the gradient sky):
//   - a 1280x720 frame through OpenGL at each quality level (Mesa's llvmpipe on the CI machines:
//     frames per second is the figure to read), against the same frame on the null backend,
//     which is only the collection, culling and sorting;
//   - heap allocations per steady-state frame (global operator new counter), with a skinned
//     mesh posed every frame, a sprite and a screen overlay submitted every frame.

#include "demo_scene.h" // tests/platform/render: the scene the screenshot tests draw
#include "platform/render/offscreen_gl_context.h"
#include "platform/render/render_system.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/render/sprite_renderer.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_allocations{0};

} // namespace

// The replacements below are the global allocator of this executable: free() is the right match
// for their malloc(), which GCC cannot see. Every form is replaced (Mesa's LLVM uses the nothrow
// ones), so no block is freed by an allocator that did not make it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
void* counted_alloc(std::size_t size, std::size_t align) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    if (align <= alignof(std::max_align_t)) return std::malloc(size);
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}
void* counted_alloc_or_throw(std::size_t size, std::size_t align) {
    if (void* p = counted_alloc(size, align)) return p;
    throw std::bad_alloc();
}
} // namespace
void* operator new(std::size_t n) {
    return counted_alloc_or_throw(n, 0);
}
void* operator new[](std::size_t n) {
    return counted_alloc_or_throw(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return counted_alloc_or_throw(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return counted_alloc_or_throw(n, static_cast<std::size_t>(a));
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return counted_alloc(n, 0);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return counted_alloc(n, 0);
}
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
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using namespace siren;

constexpr float kDt = 1.0f / 60.0f;

/// The demo scene plus what moves every frame: the car turns, a skinned bar bends, a sprite
/// faces the camera and the overlay draws a few rectangles.
struct Scene {
    Engine engine;
    RenderSystem* render = nullptr;
    Transform* car = nullptr;
    Transform* bone = nullptr;
    DrawList2D overlay;
    std::shared_ptr<Texture> picture;
    int renderers = 0;

    explicit Scene(std::unique_ptr<RenderBackend> backend, int quality) {
        engine.set_quality_level(quality);
        render = &engine.add_system<RenderSystem>(engine, std::move(backend));
        render->set_output_size(1280, 720);
        renderers = testkit::build_demo_scene(engine);
        testkit::add_camera(engine, {3.0f, 4.5f, -6.0f}, {0.0f, 1.0f, 8.0f});
        testkit::add_sun(engine);
        car = &engine.find("Car")->transform();

        GameObject& bar = engine.create_object("Bar");
        bar.transform().set_position({-3.0f, 0.5f, 12.0f});
        Transform* root = &engine.create_object("Root", &bar.transform()).transform();
        bone = &engine.create_object("Tip", root).transform();
        bone->set_local_position({0, 0, 1});
        auto mesh = make_box({0.4f, 0.4f, 2.0f});
        std::vector<BoneWeight> weights(mesh->vertex_count());
        for (std::size_t i = 0; i < weights.size(); ++i) {
            weights[i].bone = {static_cast<std::uint16_t>(mesh->positions()[i].z > 0 ? 1 : 0), 0, 0,
                               0};
            weights[i].weight = {1, 0, 0, 0};
        }
        mesh->set_bone_weights(weights);
        SkinnedMeshRenderer& skin = bar.add<SkinnedMeshRenderer>();
        skin.set_shared_mesh(mesh);
        Transform* bones[2] = {root, bone};
        skin.set_bones(bones);
        skin.bind_current_pose();

        const std::uint8_t px[4] = {255, 200, 40, 255};
        picture = Texture::create_rgba(1, 1, px);
        GameObject& mark = engine.create_object("Mark");
        mark.transform().set_position({2.0f, 2.0f, 10.0f});
        mark.add<SpriteRenderer>(Sprite::create(picture, {0, 0, 1, 1}, {0.5f, 0.5f}, 1.0f));
        renderers += 2;
    }

    void frame(int n) {
        car->set_euler_angles({0.0f, static_cast<float>(n % 360), 0.0f});
        bone->set_local_euler_angles({static_cast<float>(n % 60) - 30.0f, 0.0f, 0.0f});
        overlay.clear();
        for (int i = 0; i < 8; ++i) {
            const float x = 20.0f + 60.0f * static_cast<float>(i);
            overlay.add_rect({x, 20.0f}, {x + 50.0f, 60.0f}, pack_rgba({0.1f, 0.1f, 0.1f, 0.6f}));
        }
        overlay.add_rect({600, 20}, {700, 120}, pack_rgba({1, 1, 1, 1}), picture.get());
        render->submit_overlay(overlay);
        engine.step(kDt);
    }
};

std::unique_ptr<OffscreenGlContext>& gl_context() {
    static std::unique_ptr<OffscreenGlContext> ctx = OffscreenGlContext::create();
    return ctx;
}

std::unique_ptr<RenderBackend> make_backend(bool gl, benchmark::State& state) {
    if (!gl) return create_null_backend();
    if (!gl_context()) {
        state.SkipWithError("no OpenGL context (Mesa EGL)");
        return nullptr;
    }
    static Log log;
    auto result = create_gl_backend(log);
    if (!result.backend) state.SkipWithError(result.error.c_str());
    return std::move(result.backend);
}

void run_frames(benchmark::State& state, bool gl) {
    const int quality = static_cast<int>(state.range(0));
    auto backend = make_backend(gl, state);
    if (!backend) return;
    Scene scene(std::move(backend), quality);
    int n = 0;
    for (int i = 0; i < 30; ++i)
        scene.frame(n++); // uploads, shadow map, framebuffers
    scene.render->backend().finish();
    for (auto _ : state) {
        scene.frame(n++);
        scene.render->backend().finish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["objects"] = scene.renderers;
    state.counters["draws"] = scene.render->backend().stats().draw_calls;
    state.counters["shadow_draws"] = scene.render->backend().stats().shadow_draw_calls;
    state.counters["gl_errors"] = scene.render->backend().stats().errors;
}

void BM_Frame1280x720_Gl(benchmark::State& state) {
    run_frames(state, true);
}
void BM_Frame1280x720_Null(benchmark::State& state) {
    run_frames(state, false);
}
BENCHMARK(BM_Frame1280x720_Gl)
    ->ArgName("quality")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Frame1280x720_Null)->ArgName("quality")->Arg(1)->Unit(benchmark::kMicrosecond);

void run_allocations(benchmark::State& state, bool gl) {
    auto backend = make_backend(gl, state);
    if (!backend) return;
    Scene scene(std::move(backend), 1);
    int n = 0;
    // Warm-up: lists, overlay buffers and GPU caches reach their size.
    for (int i = 0; i < 120; ++i)
        scene.frame(n++);
    long frames = 0;
    const long before = g_allocations.load();
    for (auto _ : state) {
        scene.frame(n++);
        ++frames;
    }
    const long allocations = g_allocations.load() - before;
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
}

void BM_SteadyStateAllocations_Gl(benchmark::State& state) {
    run_allocations(state, true);
}
void BM_SteadyStateAllocations_Null(benchmark::State& state) {
    run_allocations(state, false);
}
BENCHMARK(BM_SteadyStateAllocations_Gl)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteadyStateAllocations_Null)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace

// Figures of the open places, run by the whole game headless:
//   - a highway frame (HighwaySunny, 44 traffic cars in the pool, 40 or more live around the
//     player's car, which the autopilot drives along its lane), headless and rendered through
//     OpenGL at 1280x720 and quality 1 (Mesa's llvmpipe on the CI machines);
//   - what driving the traffic costs: the traffic controller's physics step alone, against the
//     physics world's step of the same scene;
//   - a frame of the snow map (its ground, roads, 650 pines, the car circling in the car park),
//     headless and rendered;
//   - the rainy highway, headless and rendered (its streaks and spray);
//   - heap allocations per steady-state frame in each, and the draws a rendered frame makes.

#include "allocation_counter.h"
#include "app/game_app.h"
#include "bench_game.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "platform/input/key.h"
#include "platform/physics/physics_world.h"
#include "platform/render/offscreen_gl_context.h"
#include "platform/render/render_backend.h"
#include "platform/render/render_system.h"
#include "progress/saved_state.h"
#include "race/traffic_controller.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace siren {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Place : BenchGame {
    std::unique_ptr<RenderBackend> previous;

    Place(const char* scene, bool autopilot) : BenchGame("siren-roam-bench", autopilot) {
        app->engine().load_scene(scene);
        app->engine().step(kFrame);
    }
    ~Place() {
        if (previous)
            app->engine().service<RenderSystem>().set_backend(std::move(previous)).reset();
    }
    /// Draws through OpenGL from now on; false when there is no context.
    bool render_with_gl(benchmark::State& state, bool instancing = true) {
        static std::unique_ptr<OffscreenGlContext> context = OffscreenGlContext::create();
        if (!context) {
            state.SkipWithError("no OpenGL context (Mesa EGL)");
            return false;
        }
        GlBackendSettings settings;
        settings.instancing = instancing;
        auto gl = create_gl_backend(engine().log(), settings);
        if (!gl.backend) {
            state.SkipWithError(gl.error.c_str());
            return false;
        }
        RenderSystem& render = engine().service<RenderSystem>();
        previous = render.set_backend(std::move(gl.backend));
        render.set_drawing(true); // headless runs leave drawing off: nothing would show
        render.set_output_size(1280, 720);
        engine().set_quality_level(1);
        return true;
    }
    void frame(bool gl) {
        engine().step(kFrame);
        if (gl) engine().service<RenderSystem>().backend().finish();
    }
};

int live_traffic(Engine& e) {
    const auto* traffic = e.find("Traffic")->get<TrafficController>();
    const float z = e.service<CarSceneManager>().active_car()->transform().position().z;
    int live = 0;
    for (const auto& c : traffic->cars()) {
        const Vec3 p = c.object->transform().position();
        live += p.y > -5.0f && p.z - z > -150.0f && p.z - z < 610.0f ? 1 : 0;
    }
    return live;
}

void highway_frames(benchmark::State& state, bool gl,
                    const char* scene = scene_names::kHighwaySunny, bool instancing = true) {
    Place place(scene, true);
    if (gl && !place.render_with_gl(state, instancing)) return;
    place.engine().simulate(6.0f); // up to speed, the traffic settled, the renderer warmed up
    int fewest = 1000;
    const long long before = bench::heap_allocations();
    long long frames = 0;
    for (auto _ : state) {
        place.frame(gl);
        ++frames;
        if (frames % 60 == 0) {
            state.PauseTiming();
            fewest = std::min(fewest, live_traffic(place.engine()));
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_frame"] = static_cast<double>(bench::heap_allocations() - before) /
                                         static_cast<double>(std::max(1LL, frames));
    state.counters["traffic_live_min"] = fewest;
    if (gl) {
        state.counters["fps"] =
            benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
        const BackendStats& drawn = place.engine().service<RenderSystem>().backend().stats();
        state.counters["draws"] = drawn.draw_calls;
        // What a draw per item would make.
        state.counters["items"] =
            drawn.draw_calls - drawn.instanced_draw_calls + drawn.instanced_items;
        state.counters["shadow_draws"] = drawn.shadow_draw_calls;
        state.counters["triangles"] = static_cast<double>(drawn.triangles);
    }
}

void BM_HighwayFrame(benchmark::State& state) {
    highway_frames(state, false);
}
BENCHMARK(BM_HighwayFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// The rainy highway: the rain's streaks and the wheels' spray on top of the traffic.
void BM_HighwayRainyFrame(benchmark::State& state) {
    highway_frames(state, false, scene_names::kHighwayRainy);
}
BENCHMARK(BM_HighwayRainyFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_HighwayFrameRendered(benchmark::State& state) {
    highway_frames(state, true);
}
BENCHMARK(BM_HighwayFrameRendered)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

// The rainy highway drawn: the streaks and the spray in a draw each (instanced), on top of the
// traffic's.
void BM_HighwayRainyFrameRendered(benchmark::State& state) {
    highway_frames(state, true, scene_names::kHighwayRainy);
}
BENCHMARK(BM_HighwayRainyFrameRendered)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->UseRealTime();

// Both drawn with a draw per item (no instancing), to compare.
void BM_HighwayFrameRenderedDrawPerItem(benchmark::State& state) {
    highway_frames(state, true, scene_names::kHighwaySunny, false);
}
BENCHMARK(BM_HighwayFrameRenderedDrawPerItem)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->UseRealTime();
void BM_HighwayRainyFrameRenderedDrawPerItem(benchmark::State& state) {
    highway_frames(state, true, scene_names::kHighwayRainy, false);
}
BENCHMARK(BM_HighwayRainyFrameRenderedDrawPerItem)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->UseRealTime();

// The traffic's driving alone: one physics step of the traffic controller.
void BM_TrafficStep(benchmark::State& state) {
    Place place(scene_names::kHighwaySunny, true);
    place.engine().simulate(6.0f);
    auto* traffic = place.engine().find("Traffic")->get<TrafficController>();
    const long long before = bench::heap_allocations();
    for (auto _ : state)
        traffic->on_fixed_update();
    state.counters["allocs_per_step"] = static_cast<double>(bench::heap_allocations() - before) /
                                        static_cast<double>(state.iterations());
    state.counters["cars"] = static_cast<double>(traffic->cars().size());
}
BENCHMARK(BM_TrafficStep)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// The physics world's step of the same scene, the baseline for the traffic's figure.
void BM_HighwayPhysicsStep(benchmark::State& state) {
    Place place(scene_names::kHighwaySunny, true);
    place.engine().simulate(6.0f);
    PhysicsWorld& world = place.engine().service<PhysicsWorld>();
    for (auto _ : state)
        world.on_fixed_step(0.02f);
}
BENCHMARK(BM_HighwayPhysicsStep)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void map_frames(benchmark::State& state, bool gl, const char* scene = scene_names::kWinter) {
    Place place(scene, false);
    if (gl && !place.render_with_gl(state)) return;
    // Round and round the car park and its ice.
    Input& input = place.engine().service<Input>();
    input.feed_key(Key::Up, true);
    input.feed_key(Key::Right, true);
    place.engine().simulate(4.0f);
    const long long before = bench::heap_allocations();
    long long frames = 0;
    for (auto _ : state) {
        place.frame(gl);
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(bench::heap_allocations() - before) /
                                         static_cast<double>(std::max(1LL, frames));
    if (gl) {
        state.counters["fps"] =
            benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
        const BackendStats& drawn = place.engine().service<RenderSystem>().backend().stats();
        state.counters["draws"] = drawn.draw_calls;
        state.counters["triangles"] = static_cast<double>(drawn.triangles);
    }
}

void BM_MapFrame(benchmark::State& state) {
    map_frames(state, false);
}
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_MapFrameRendered(benchmark::State& state) {
    map_frames(state, true);
}
BENCHMARK(BM_MapFrameRendered)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

// The city map, rendered: the car circling in the car park among the blocks.
void BM_CityMapFrameRendered(benchmark::State& state) {
    map_frames(state, true, scene_names::kCity);
}
BENCHMARK(BM_CityMapFrameRendered)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

// Building each open place's scene (the ground, roads and scenery from their seeds).
void BM_MapSceneBuild(benchmark::State& state) {
    Place place(scene_names::kMenu, false);
    const char* scenes[] = {scene_names::kWinter, scene_names::kDesert, scene_names::kMountain,
                            scene_names::kCity};
    const char* scene = scenes[state.range(0)];
    for (auto _ : state) {
        place.engine().load_scene(scene);
        place.engine().step(kFrame);
    }
    state.SetLabel(scene);
}
BENCHMARK(BM_MapSceneBuild)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace siren

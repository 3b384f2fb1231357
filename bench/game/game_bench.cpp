// Figures of the whole game: a frame of a level with the car driven by the autopilot (time and
// heap allocations in steady state) headless, against a bare physics step of the same world;
// simulated seconds per wall second; the level scene's build time; the heap the game holds at
// the menu and in a level; a menu frame headless; and
// the menu and level frames drawn through OpenGL at 1280x720 at each quality level (Mesa's
// llvmpipe on our machines, so the bench binds itself to what the caller allows: run it under
// `taskset -c A,B` for the two-core figures).

#include "allocation_counter.h"
#include "app/game_app.h"
#include "bench_game.h"
#include "platform/physics/physics_world.h"
#include "platform/render/offscreen_gl_context.h"
#include "platform/render/render_system.h"
#include "platform/ui/ui_system.h"
#include "progress/saved_state.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <new>
#include <time.h>
#include <unistd.h>

namespace siren {
namespace {

struct Game : BenchGame {
    explicit Game(bool autopilot) : BenchGame("siren-bench", autopilot) {}
    void start_level(int type, int index) {
        app->store().set_int(saved_state::kGameplayType, type);
        app->store().set_int(saved_state::current_selected_level(saved_state::gameplay_type(type)),
                             index);
        app->engine().load_scene(scene_names::kRamps);
        app->engine().step(1.0f / 60.0f);
    }
};

// One frame of ramp level 3 while the autopilot drives it (after the countdown).
void BM_LevelFrame(benchmark::State& state) {
    Game game(true);
    game.start_level(0, 2);
    Engine& e = game.app->engine();
    e.simulate(4.0f); // countdown and a start, so everything has warmed up
    long long frames = 0, restarts = 0;
    const long long before = siren::bench::heap_allocations();
    for (auto _ : state) {
        e.step(1.0f / 60.0f);
        ++frames;
        if (frames % 600 == 0) { // keep the car on the track: restart the run every 10 s
            state.PauseTiming();
            const long long a = siren::bench::heap_allocations();
            game.start_level(0, 2);
            e.simulate(4.0f);
            restarts +=
                siren::bench::heap_allocations() - a; // the scene's rebuild is not a steady frame
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(siren::bench::heap_allocations() - before - restarts) /
        static_cast<double>(std::max(1LL, frames));
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// The world of the same level stepped by itself: Bullet's step and the contact events, no
// behaviours, no game. The level frame above is to be read against this.
void BM_LevelBarePhysicsStep(benchmark::State& state) {
    Game game(true);
    game.start_level(0, 2);
    Engine& e = game.app->engine();
    e.simulate(4.0f);
    PhysicsWorld& world = e.service<PhysicsWorld>();
    for (auto _ : state)
        world.on_fixed_step(0.02f);
    // A frame at 60 FPS runs 50/60 of a physics step on average.
    state.counters["per_60fps_frame_us"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 60.0 / 50.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LevelBarePhysicsStep)->Unit(benchmark::kMicrosecond)->Iterations(3000);

/// A game drawn through OpenGL at 1280x720 on an offscreen context.
struct GlGame {
    std::unique_ptr<OffscreenGlContext> context;
    Game game;
    RenderSystem* render = nullptr;
    explicit GlGame(bool autopilot, int quality)
        : context(OffscreenGlContext::create()), game(autopilot) {
        Engine& e = game.app->engine();
        render = &e.service<RenderSystem>();
        if (!context) return;
        auto gl = create_gl_backend(e.log());
        if (!gl.backend) return;
        render->set_backend(std::move(gl.backend));
        render->set_output_size(1280, 720);
        render->set_drawing(true);
        e.service<ui::UiSystem>().set_screen_size({1280.0f, 720.0f});
        e.service<ui::UiSystem>().set_painting(true);
        e.set_quality_level(quality);
    }
    bool ok() const { return context && std::string_view(render->backend().name()) == "gl"; }
    ~GlGame() {
        if (render) render->set_backend(nullptr);
    }
};

/// CPU seconds of every thread of the process (the rasteriser's threads too).
double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void gl_frames(benchmark::State& state, GlGame& g, float dt = 1.0f / 60.0f) {
    Engine& e = g.game.app->engine();
    long long frames = 0;
    const double cpu_start = process_cpu_seconds();
    for (auto _ : state) {
        e.step(dt);
        g.render->backend().finish();
        ++frames;
    }
    const double cpu = process_cpu_seconds() - cpu_start;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    // What a frame costs the machine, whatever else shares its cores: steadier than the time.
    state.counters["cpu_ms"] = frames > 0 ? cpu * 1000.0 / static_cast<double>(frames) : 0.0;
    state.counters["draws"] = g.render->backend().stats().draw_calls;
    state.counters["triangles"] = static_cast<double>(g.render->backend().stats().triangles);
    state.counters["shadow_draws"] = g.render->backend().stats().shadow_draw_calls;
}

/// The GL frame benchmarks run at quality levels 0, 1 and 2, two seconds each, in wall time.
void per_quality_level(benchmark::internal::Benchmark* b) {
    b->ArgName("quality")->Arg(0)->Arg(1)->Arg(2);
    b->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
}

// The garage menu as the player sees it, drawn through OpenGL.
void BM_MenuFrame_Gl(benchmark::State& state) {
    GlGame g(false, static_cast<int>(state.range(0)));
    if (!g.ok()) return state.SkipWithError("no OpenGL 3.3 context");
    g.game.app->engine().simulate(0.5f);
    gl_frames(state, g);
}
BENCHMARK(BM_MenuFrame_Gl)->Apply(per_quality_level);

/// Ramp level 3, 4 s after the start, with the autopilot driving; each frame steps `dt`.
void level_gl_frames(benchmark::State& state, float dt) {
    GlGame g(true, static_cast<int>(state.range(0)));
    if (!g.ok()) return state.SkipWithError("no OpenGL 3.3 context");
    g.game.start_level(0, 2);
    g.game.app->engine().simulate(4.0f);
    gl_frames(state, g, dt);
}

// The level as it is driven, drawn through OpenGL.
void BM_LevelFrame_Gl(benchmark::State& state) {
    level_gl_frames(state, 1.0f / 60.0f);
}
BENCHMARK(BM_LevelFrame_Gl)->Apply(per_quality_level);

// One moment of the level drawn again and again (the game steps a ten-thousandth of a second a
// frame, so the picture stays the same): a change to the renderer compares on the same pixels,
// where the driven frame's picture depends on how many frames the run took.
void BM_LevelStillFrame_Gl(benchmark::State& state) {
    level_gl_frames(state, 1e-4f);
}
BENCHMARK(BM_LevelStillFrame_Gl)->Apply(per_quality_level);

// Heap allocations of 300 steady frames, counted without the benchmark's own bookkeeping.
void BM_LevelSteadyAllocations(benchmark::State& state) {
    Game game(true);
    game.start_level(0, 2);
    Engine& e = game.app->engine();
    e.simulate(5.0f);
    for (auto _ : state) {
        const long long before = siren::bench::heap_allocations();
        for (int i = 0; i < 300; ++i)
            e.step(1.0f / 60.0f);
        state.counters["allocs_per_frame"] =
            static_cast<double>(siren::bench::heap_allocations() - before) / 300.0;
    }
}
BENCHMARK(BM_LevelSteadyAllocations)->Unit(benchmark::kMillisecond)->Iterations(1);

// The game's heap in use (all malloc arenas and mapped chunks, after giving free pages back)
// headless: at the menu (arg 0), once ramp level 3 has loaded and run 2 s (arg 1), and in the
// winter map (arg 2). A change that makes the game hold more memory shows here without a
// window or a driver.
void BM_HeapInUse(benchmark::State& state) {
    for (auto _ : state) {
        Game game(false);
        if (state.range(0) == 1) game.start_level(0, 2);
        if (state.range(0) == 2) {
            game.app->engine().load_scene(scene_names::kWinter);
            game.app->engine().step(1.0f / 60.0f);
        }
        game.app->engine().simulate(2.0f);
        malloc_trim(0);
        const struct mallinfo2 info = mallinfo2();
        state.counters["heap_MiB"] =
            static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_HeapInUse)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// Game seconds simulated per wall second while a whole level is driven.
void BM_SimulatedSecondsPerSecond(benchmark::State& state) {
    for (auto _ : state) {
        Game game(true);
        game.start_level(0, 0);
        const auto t0 = std::chrono::steady_clock::now();
        game.app->engine().simulate(20.0f);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["sim_s_per_wall_s"] = 20.0 / wall;
    }
}
BENCHMARK(BM_SimulatedSecondsPerSecond)->Unit(benchmark::kMillisecond)->Iterations(1);

// Building the level scene: every level of both families, the car and the race screens.
void BM_LevelSceneBuild(benchmark::State& state) {
    Game game(false);
    for (auto _ : state) {
        game.app->engine().load_scene(scene_names::kRamps);
        game.app->engine().step(1.0f / 60.0f);
    }
}
BENCHMARK(BM_LevelSceneBuild)->Unit(benchmark::kMillisecond)->Iterations(20);

// One frame of the menu with its garage backdrop and UI.
void BM_MenuFrame(benchmark::State& state) {
    Game game(false);
    Engine& e = game.app->engine();
    e.simulate(1.0f);
    const long long before = siren::bench::heap_allocations();
    long long frames = 0;
    for (auto _ : state) {
        e.step(1.0f / 60.0f);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(siren::bench::heap_allocations() - before) /
        static_cast<double>(std::max(1LL, frames));
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace
} // namespace siren

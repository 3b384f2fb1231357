// What the ghost car costs a frame: ramp level 3 driven by the autopilot and drawn through
// OpenGL at 1280x720, without a ghost (arg ghost=0) and with the ghost of an earlier drive of
// the same level beside the car (ghost=1), at quality 1. The earlier drive is the same
// autopilot run recorded at 10 poses a second and moved 3.5 m to the car's right, so the ghost
// stays in the chase view; both arms draw the same frames of the same drive. Heap allocations
// per frame are counted with the ghost on (goal: 0). BM_GhostCost_Gl alternates frames with
// and without the ghost in one drive, the steadier figure on a busy machine. Mesa's llvmpipe
// draws: run under `taskset -c A,B` (and LP_NUM_THREADS=2) for the two-core figure.

#include "allocation_counter.h"
#include "bench_game.h"
#include "content/ghost_car_builder.h"
#include "content/police_car.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/render/offscreen_gl_context.h"
#include "platform/render/render_system.h"
#include "platform/ui/ui_system.h"
#include "progress/saved_state.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include <time.h>
#include <vector>

namespace siren {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct GhostGame : BenchGame {
    std::unique_ptr<OffscreenGlContext> context;
    RenderSystem* render = nullptr;

    GhostGame() : BenchGame("siren-ghost-bench", true, 1) {}
    ~GhostGame() {
        if (render) render->set_backend(nullptr);
    }
    bool use_gl(int quality) {
        context = OffscreenGlContext::create();
        if (!context) return false;
        auto gl = create_gl_backend(engine().log());
        if (!gl.backend) return false;
        render = &engine().service<RenderSystem>();
        render->set_backend(std::move(gl.backend));
        render->set_output_size(1280, 720);
        render->set_drawing(true);
        engine().service<ui::UiSystem>().set_screen_size({1280.0f, 720.0f});
        engine().service<ui::UiSystem>().set_painting(true);
        engine().set_quality_level(quality);
        return true;
    }
    void start_level() {
        app->store().set_int(saved_state::kGameplayType, 0);
        app->store().set_int(saved_state::current_selected_level(GameplayType::Ramps), 2);
        engine().load_scene(scene_names::kRamps);
        engine().step(kFrame);
    }
    CarController* car() { return engine().service<CarSceneManager>().active_car(); }
    /// The car's pose every fifth physics step over `seconds` of a drive, 3.5 m to its right
    /// (`ahead`: 12 m ahead of it and 1 m to its left, where a faster best run drives).
    std::vector<GhostPose> record(float seconds, bool ahead = false) {
        std::vector<GhostPose> track;
        start_level();
        const float fixed = engine().time().fixed_delta_time;
        const int frames = static_cast<int>(seconds / (5.0f * fixed));
        for (int i = 0; i < frames; ++i) {
            if (CarController* c = car())
                track.push_back(
                    {c->transform().position() +
                         (ahead ? c->transform().forward() * 12.0f - c->transform().right()
                                : c->transform().right() * 3.5f),
                     c->transform().rotation()});
            else
                track.push_back({});
            engine().step(5.0f * fixed); // exactly five steps
        }
        return track;
    }
};

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_LevelFrameGhost_Gl(benchmark::State& state) {
    const bool ghost = state.range(0) == 1;
    GhostGame g;
    if (!g.use_gl(1)) return state.SkipWithError("no OpenGL 3.3 context");
    const std::vector<GhostPose> track = g.record(40.0f);
    const float sample = 5.0f * g.engine().time().fixed_delta_time;
    auto restart = [&] {
        g.start_level();
        if (ghost) build_ghost_car(g.engine(), police_car_spec(0), track, sample);
        g.engine().simulate(4.0f);
    };
    restart();
    // SIREN_GHOST_SHOT=file.png saves the measured picture, to see what is drawn.
    if (const char* shot = std::getenv("SIREN_GHOST_SHOT")) {
        g.render->invalidate();
        g.engine().step(kFrame);
        g.render->save_png(std::string(shot) + (ghost ? "-ghost.png" : "-bare.png"));
    }
    long long frames = 0;
    const double cpu_start = cpu_seconds();
    const long long allocs = bench::heap_allocations();
    for (auto _ : state) {
        g.engine().step(kFrame);
        g.render->backend().finish();
        if (++frames % 1500 == 0) { // 25 s: the drive starts again before the recording ends
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
    }
    state.counters["cpu_ms"] =
        frames > 0 ? (cpu_seconds() - cpu_start) * 1000.0 / static_cast<double>(frames) : 0.0;
    state.counters["allocs_per_frame"] =
        frames < 1500
            ? static_cast<double>(bench::heap_allocations() - allocs) / static_cast<double>(frames)
            : -1.0;
    state.counters["draws"] = g.render->backend().stats().draw_calls;
    state.counters["transparent"] = g.render->stats().transparent;
}
// At quality 1, the same drive with one ghost beside the car (ahead=0: close to the camera, a
// large part of the picture) or ahead of it (ahead=1), shown every other frame: the frames with and
// without it alternate, so the machine's load, the place on the track and the caches weigh on both
// alike. ghost_ms is the mean difference of the frames' wall times (draw finished), the figure to
// keep under 0.5 ms, and ghost_median_ms the median difference of a frame with it and the frame
// before without it; with_ms and without_ms are the two means.
void BM_GhostCost_Gl(benchmark::State& state) {
    GhostGame g;
    if (!g.use_gl(1)) return state.SkipWithError("no OpenGL 3.3 context");
    const std::vector<GhostPose> track = g.record(40.0f, state.range(0) == 1);
    GhostCar* ghost = nullptr;
    auto restart = [&] {
        g.start_level();
        ghost = &build_ghost_car(g.engine(), police_car_spec(0), track,
                                 5.0f * g.engine().time().fixed_delta_time);
        g.engine().simulate(4.0f);
    };
    restart();
    using clock = std::chrono::steady_clock;
    double with = 0.0, without = 0.0;
    long long pairs = 0;
    std::vector<double> differences;
    differences.reserve(1u << 16);
    for (auto _ : state) {
        double pair[2] = {0.0, 0.0};
        for (const bool shown : {false, true}) {
            ghost->game_object().set_active(shown);
            const auto t0 = clock::now();
            g.engine().step(kFrame);
            g.render->backend().finish();
            const double ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
            (shown ? with : without) += ms;
            pair[shown ? 1 : 0] = ms;
        }
        if (differences.size() < differences.capacity()) differences.push_back(pair[1] - pair[0]);
        if (++pairs % 700 == 0) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
    }
    if (pairs == 0) return;
    state.counters["with_ms"] = with / static_cast<double>(pairs);
    state.counters["without_ms"] = without / static_cast<double>(pairs);
    state.counters["ghost_ms"] = (with - without) / static_cast<double>(pairs);
    // The median pair: a frame slowed by another process weighs no more than any other.
    const auto middle = differences.begin() + static_cast<std::ptrdiff_t>(differences.size() / 2);
    std::nth_element(differences.begin(), middle, differences.end());
    state.counters["ghost_median_ms"] = *middle;
}
// One moment of the drive with the ghost beside the car (4 s after the start, where it covers
// about a ninth of the picture) drawn again and again, with and without the ghost in turn (the
// game steps a ten-thousandth of a second a frame, so the picture stays the same): a change to
// the ghost's drawing compares on the same pixels. ghost_ms as in BM_GhostCost_Gl (the median).
void BM_GhostStillCost_Gl(benchmark::State& state) {
    GhostGame g;
    if (!g.use_gl(1)) return state.SkipWithError("no OpenGL 3.3 context");
    const std::vector<GhostPose> track = g.record(8.0f);
    g.start_level();
    GhostCar& ghost = build_ghost_car(g.engine(), police_car_spec(0), track,
                                      5.0f * g.engine().time().fixed_delta_time);
    g.engine().simulate(4.0f);
    using clock = std::chrono::steady_clock;
    std::vector<double> differences;
    differences.reserve(1u << 16);
    for (auto _ : state) {
        double pair[2] = {0.0, 0.0};
        for (const bool shown : {false, true}) {
            ghost.game_object().set_active(shown);
            const auto t0 = clock::now();
            g.engine().step(1e-4f);
            g.render->backend().finish();
            pair[shown ? 1 : 0] =
                std::chrono::duration<double, std::milli>(clock::now() - t0).count();
        }
        if (differences.size() < differences.capacity()) differences.push_back(pair[1] - pair[0]);
    }
    if (differences.empty()) return;
    const auto middle = differences.begin() + static_cast<std::ptrdiff_t>(differences.size() / 2);
    std::nth_element(differences.begin(), middle, differences.end());
    state.counters["ghost_ms"] = *middle;
    state.counters["triangles"] = static_cast<double>(g.render->backend().stats().triangles);
}
BENCHMARK(BM_GhostStillCost_Gl)->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();

BENCHMARK(BM_GhostCost_Gl)
    ->ArgName("ahead")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(8.0)
    ->UseRealTime();

BENCHMARK(BM_LevelFrameGhost_Gl)
    ->ArgName("ghost")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4.0)
    ->UseRealTime();

} // namespace
} // namespace siren

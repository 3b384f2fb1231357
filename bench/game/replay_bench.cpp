// Figures of recorded runs: a run of LEVEL 10 of the city ramps, driven by the autopilot and kept
// by the level's recorder, then
//   BM_RunFileWrite   writing it as a file (bytes and bytes a minute of driving as counters)
//   BM_RunFileRead    reading the file back with every check
//   BM_ReplayResimulate  re-simulating the whole run from its start, headless, with drawing off
//                      (what a scrub to the end and --verify-replay cost), as runs' seconds of
//                      driving re-simulated per second

#include "app/game_app.h"
#include "bench_game.h"
#include "progress/saved_state.h"
#include "race/end_level_script.h"
#include "replay/replay.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace siren {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::shared_ptr<const replay::RunFile> recorded_run(BenchGame& game) {
    static std::shared_ptr<const replay::RunFile> run;
    if (run) return run;
    Engine& e = game.engine();
    game.app->store().set_int(saved_state::kGameplayType, 0);
    game.app->store().set_int(saved_state::current_selected_level(GameplayType::Ramps), 9);
    e.load_scene(scene_names::kRamps);
    for (int i = 0; i < 60 * 240; ++i) {
        e.step(kFrame);
        if (auto* els = e.find_object_of_type<EndLevelScript>(); els && els->isEnded) break;
    }
    e.step(kFrame);
    run = e.service<replay::ReplaySystem>().last_run();
    return run;
}

void BM_RunFileWrite(benchmark::State& state) {
    BenchGame game("siren-replay-bench", true, 1);
    const auto run = recorded_run(game);
    if (!run) {
        state.SkipWithError("the level did not end");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string file = replay::write_run_file(*run);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    const double minutes = static_cast<double>(run->steps.size()) / run->step_rate / 60.0;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_minute"] = static_cast<double>(bytes) / minutes;
}

void BM_RunFileRead(benchmark::State& state) {
    BenchGame game("siren-replay-bench", true, 1);
    const auto run = recorded_run(game);
    if (!run) {
        state.SkipWithError("the level did not end");
        return;
    }
    const std::string file = replay::write_run_file(*run);
    for (auto _ : state) {
        replay::ReadResult r = replay::read_run_file(file);
        if (!r.ok()) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.file->steps.data());
    }
}

void BM_ReplayResimulate(benchmark::State& state) {
    BenchGame game("siren-replay-bench", true, 1);
    const auto run = recorded_run(game);
    if (!run) {
        state.SkipWithError("the level did not end");
        return;
    }
    for (auto _ : state) {
        replay::start_playback(game.engine(), run);
        const std::uint32_t reached = replay::fast_forward(game.engine(), run->result.end_step);
        if (reached < run->result.end_step) state.SkipWithError("the playback stopped short");
    }
    const double seconds = static_cast<double>(run->result.end_step) / run->step_rate;
    state.counters["driven_seconds_per_second"] = benchmark::Counter(
        seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RunFileWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunFileRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayResimulate)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace siren

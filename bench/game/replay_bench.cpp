// Figures of recorded runs: a run of LEVEL 10 of the city ramps, driven by the autopilot and kept
// by the level's recorder, then
//   BM_RunFileWrite   writing it as a file (bytes and bytes a minute of driving as counters)
//   BM_RunFileRead    reading the file back with every check
//   BM_ReplayResimulate  re-simulating the whole run from its start, headless, with drawing off
//                      (what a scrub to the end and --verify-replay cost), as runs' seconds of
//                      driving re-simulated per second
// and BM_RunFileSizes: the file of every shipped level's autopilot run and of a drifting run
// driven with the keys (handbrake pulled 0.3 s every 2 s, its rear grip lowered to 0.3), in
// KB (1000 bytes) a minute of driving (goal: at most 20), and the same runs in the first file
// format (the v1_ counters).

#include "app/game_app.h"
#include "bench_game.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "progress/career_manager.h"
#include "progress/saved_state.h"
#include "race/end_level_script.h"
#include "race/start_semaphore.h"
#include "replay/replay.h"
#include "vehicle/keyboard_pilot.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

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

// Drives `type` level `index` of `world` to its end (the autopilot, or the keys with
// `drifting`) and returns the run its recorder kept; null when it did not end.
std::shared_ptr<const replay::RunFile> drive_level(BenchGame& game, int world, int type, int index,
                                                   bool drifting) {
    Engine& e = game.engine();
    if (CareerManager::Instance) CareerManager::Instance->SetWorldData(world);
    game.app->store().set_int(saved_state::kGameplayType, type);
    game.app->store().set_int(saved_state::current_selected_level(type), index);
    e.load_scene(scene_names::kRamps);
    e.step(kFrame);
    if (drifting) {
        const LevelData* level =
            game.app->levels().find(world, saved_state::gameplay_type(type), index);
        if (!level) return nullptr;
        auto& pilot = e.create_object("KeyboardPilot").add<KeyboardPilot>();
        for (const DrivingPoint& p : level->driving_line)
            pilot.line.push_back({p.position, p.speed_kmh});
        pilot.seed = 1;
        pilot.start_seconds = StartSemaphore::kControlsSeconds;
    }
    bool tuned = false;
    for (int i = 0; i < 60 * 300; ++i) {
        if (drifting) {
            if (CarController* car = e.service<CarSceneManager>().active_car(); car && !tuned) {
                CarSettings s = car->settings();
                s.handbrake_grip = 0.3f;
                car->set_settings(s);
                tuned = true;
            }
            const float driven = static_cast<float>(i) * kFrame - StartSemaphore::kControlsSeconds;
            e.service<Input>().feed_key(Key::Space,
                                        driven > 1.0f && std::fmod(driven, 2.0f) < 0.3f);
        }
        e.step(kFrame);
        if (auto* els = e.find_object_of_type<EndLevelScript>(); els && els->isEnded) break;
    }
    e.step(kFrame);
    return e.service<replay::ReplaySystem>().last_run();
}

double kb_per_minute(const replay::RunFile& run, std::uint32_t version = replay::kFormatVersion) {
    const double minutes = static_cast<double>(run.steps.size()) / run.step_rate / 60.0;
    return static_cast<double>(replay::write_run_file(run, version).size()) / 1000.0 / minutes;
}

void BM_RunFileSizes(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> sizes;
        std::vector<double> first_format; // the same runs in format version 1
        double minutes = 0.0;
        int finished = 0;
        {
            std::shared_ptr<const replay::RunFile> previous;
            BenchGame game("siren-replay-sizes", true, 1);
            const auto counts = game.app->levels().counts();
            for (int world = 0; world < static_cast<int>(counts.size()); ++world)
                for (int type = 0; type < 2; ++type)
                    for (int index = 0; index < 20; ++index) {
                        if (!game.app->levels().is_available(
                                world, saved_state::gameplay_type(type), index))
                            continue;
                        const auto run = drive_level(game, world, type, index, false);
                        if (!run || run == previous) continue; // the level did not end
                        previous = run;
                        finished += run->result.finished ? 1 : 0;
                        sizes.push_back(kb_per_minute(*run));
                        first_format.push_back(kb_per_minute(*run, 1));
                        minutes += static_cast<double>(run->steps.size()) / run->step_rate / 60.0;
                    }
        }
        BenchGame keys("siren-replay-sizes-keys", false, 1);
        const auto drift = drive_level(keys, 0, 0, 1, true);
        if (sizes.empty() || !drift) return state.SkipWithError("no run ended");
        std::sort(sizes.begin(), sizes.end());
        std::sort(first_format.begin(), first_format.end());
        state.counters["levels"] = static_cast<double>(sizes.size());
        state.counters["finished"] = finished;
        state.counters["minutes"] = minutes;
        state.counters["median_KB_per_min"] = sizes[sizes.size() / 2];
        state.counters["max_KB_per_min"] = sizes.back();
        state.counters["min_KB_per_min"] = sizes.front();
        state.counters["drift_KB_per_min"] = kb_per_minute(*drift);
        state.counters["v1_median_KB_per_min"] = first_format[first_format.size() / 2];
        state.counters["v1_max_KB_per_min"] = first_format.back();
        state.counters["v1_min_KB_per_min"] = first_format.front();
        state.counters["v1_drift_KB_per_min"] = kb_per_minute(*drift, 1);
        state.counters["drift_seconds"] =
            static_cast<double>(drift->steps.size()) / drift->step_rate;
    }
}

BENCHMARK(BM_RunFileWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunFileRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayResimulate)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RunFileSizes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace siren

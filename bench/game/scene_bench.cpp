// Heap allocations of steady frames in every kind of scene a player can reach, headless and
// drawn through OpenGL at 1280x720 and quality 1 (Mesa's llvmpipe on our machines):
//   BM_SceneSteadyAllocations/<scene>/drawn:0|1
// The scene is reached as a player reaches it (the garage's level panel for the levels, a
// scene load for the open places), settles for a few seconds (uploads ahead, the first draws
// of each shader variant), and then its frames are counted: allocs_per_frame should be 0. In a
// drawn run a count above 0 can also be llvmpipe compiling a shader variant that the scene
// first meets late (the driver's allocations go through the same operator new); the game's
// own frame log tells the two apart with a debugger (docs/performance.md).

#include "allocation_counter.h"
#include "app/game_hooks.h"
#include "app/script/script_runner.h"
#include "bench_game.h"
#include "platform/render/offscreen_gl_context.h"
#include "platform/render/render_backend.h"
#include "platform/render/render_system.h"
#include "platform/ui/ui_system.h"

#include <benchmark/benchmark.h>
#include <sstream>
#include <string>

namespace siren {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct SceneCase {
    const char* name;
    const char* script; ///< from the garage to the scene, its settling included
};

// Every world opened, ramp level 3 of the first world unlocked, the terms accepted.
std::string prepare_script() {
    std::string s = "click MenuCanvas/TOSPanel/Accept\nset-pref 0_level_locked_2 int 1\n";
    for (int i = 0; i < 20; ++i) {
        s += "set-pref city_level_stars_" + std::to_string(i) + " int 3\n";
        s += "set-pref desert_level_stars_" + std::to_string(i) + " int 3\n";
    }
    return s + "frames 2\n";
}

#define SIREN_LEVEL(world, family, cell)                                                           \
    "click MenuCanvas/GarageScreen/Play\nwait 0.3\nclick MenuCanvas/LevelPanel/World" world        \
    "\nwait 0.2\nclick MenuCanvas/LevelPanel/" family "\nwait 0.3\n"                               \
    "click MenuCanvas/LevelPanel/LevelsGrid/#" cell "\nwait 1.5\nexpect-scene RampsScene\n"        \
    "wait 4\n"
#define SIREN_ROAM(scene)                                                                          \
    "load-scene " scene "\nwait 1.5\nexpect-scene " scene "\nkey Up down\nkey Right down\n"        \
    "wait 4\n"
#define SIREN_HIGHWAY(scene, mode)                                                                 \
    "set-pref SelectedModeIndex int " mode "\nload-scene " scene "\nwait 1.5\nexpect-scene " scene \
    "\nwait 4\n"

const SceneCase kScenes[] = {
    {"garage", "wait 4\n"},
    {"city", SIREN_LEVEL("1", "Ramps", "2")},
    {"desert", SIREN_LEVEL("2", "Ramps", "0")},
    {"snow", SIREN_LEVEL("3", "Ramps", "0")},
    {"bump", SIREN_LEVEL("1", "Bumps", "0")},
    {"sunny", SIREN_HIGHWAY("HighwaySunny", "0")},
    {"night", SIREN_HIGHWAY("HighwayNight", "1")},
    {"rainy", SIREN_HIGHWAY("HighwayRainy", "0")},
    {"winter", SIREN_ROAM("WinterScene")},
    {"dsrt-map", SIREN_ROAM("DesertScene")},
    {"mountain", SIREN_ROAM("MountainScene")},
    {"city-map", SIREN_ROAM("CityScene")},
    {"park", "set-pref FREEROAM int 1\n" SIREN_ROAM("RampsScene")},
};

void BM_SceneSteadyAllocations(benchmark::State& state) {
    const SceneCase& scene = kScenes[state.range(0)];
    const bool drawn = state.range(1) != 0;
    state.SetLabel(scene.name);
    BenchGame game("siren-scene-bench", true, 1);
    Engine& e = game.engine();
    RenderSystem& render = e.service<RenderSystem>();
    std::unique_ptr<RenderBackend> previous;
    if (drawn) {
        static std::unique_ptr<OffscreenGlContext> context = OffscreenGlContext::create();
        auto gl = context ? create_gl_backend(e.log()) : GlBackendResult{};
        if (!gl.backend) return state.SkipWithError("no OpenGL 3.3 context");
        previous = render.set_backend(std::move(gl.backend));
        render.set_drawing(true);
        render.set_output_size(1280, 720);
        e.service<ui::UiSystem>().set_screen_size({1280.0f, 720.0f});
        e.service<ui::UiSystem>().set_painting(true);
        e.set_quality_level(1);
    }
    auto frame = [&](float dt) {
        e.step(dt);
        if (drawn) render.backend().finish();
    };
    const ScriptHooks hooks = make_game_hooks(e, frame);
    std::ostringstream out;
    const ScriptResult r = run_script(prepare_script() + scene.script, e, game.app->store(), hooks,
                                      out, ScriptSettings{.frame_delta = kFrame});
    if (!r.ok) {
        if (previous) render.set_backend(std::move(previous)).reset();
        return state.SkipWithError(r.message.c_str());
    }
    const int frames = drawn ? 120 : 600;
    for (auto _ : state) {
        // The counters' entries are made before the count starts.
        state.counters["allocs_per_frame"] = 0.0;
        state.counters["allocations"] = 0.0;
        const long long before = bench::heap_allocations();
        for (int i = 0; i < frames; ++i)
            frame(kFrame);
        const long long made = bench::heap_allocations() - before;
        state.counters["allocs_per_frame"] = static_cast<double>(made) / frames;
        state.counters["allocations"] = static_cast<double>(made);
    }
    if (previous) render.set_backend(std::move(previous)).reset();
}
BENCHMARK(BM_SceneSteadyAllocations)
    ->ArgNames({"scene", "drawn"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kScenes) - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
} // namespace siren

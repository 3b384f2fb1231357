// UI cost per frame: layout, events and draw-list building for a menu of 200 widgets (100
// buttons, each an image with a text label), against the same engine frame without the UI;
// and heap allocations per frame once warm (the goal is zero).

#include "allocation_counter.h"
#include "platform/input/input.h"
#include "platform/scene/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace siren::ui {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The menu: a 10 x 10 grid of level buttons with labels, a money text that changes every
// frame, and a slider being dragged by the mouse.
struct Menu {
    Engine engine;
    Input& input = engine.add_system<Input>();
    Text* money = nullptr;
    int frame = 0;

    explicit Menu(bool with_ui) {
        if (with_ui) engine.add_system<UiSystem>(engine).set_screen_size({1920.0f, 1080.0f});
        engine.build([&] {
            GameObject& canvas = engine.create_object("Canvas");
            canvas.add<Canvas>();
            GameObject& grid_object = engine.create_object("Grid", &canvas.transform());
            grid_object.add<RectTransform>().set_stretch(40.0f, 80.0f, 40.0f, 40.0f);
            GridLayout& grid = grid_object.add<GridLayout>();
            grid.cell_size = {110.0f, 52.0f};
            grid.spacing = {8.0f, 8.0f};
            grid.constraint = GridConstraint::FixedColumnCount;
            grid.constraint_count = 10;
            for (int i = 0; i < 100; ++i) {
                GameObject& cell = engine.create_object("Cell", &grid_object.transform());
                cell.add<RectTransform>();
                Image& image = cell.add<Image>();
                image.corner_radius = 6.0f;
                image.color = {0.2f, 0.4f, 0.8f, 1.0f};
                cell.add<Button>();
                GameObject& label = engine.create_object("Label", &cell.transform());
                label.add<RectTransform>().set_stretch();
                Text& text = label.add<Text>();
                text.set_text("LEVEL " + std::to_string(i + 1));
                text.font_size = 20.0f;
                text.alignment = TextAnchor::MiddleCenter;
                text.outline = i % 10 == 0;
            }
            GameObject& money_object = engine.create_object("Money", &canvas.transform());
            money_object.add<RectTransform>().set_fixed({1.0f, 0.0f}, {300.0f, 50.0f},
                                                        {-20.0f, 20.0f});
            money = &money_object.add<Text>();
            money->font_size = 36.0f;
            money->font_style = FontStyle::Bold;
            money->alignment = TextAnchor::MiddleRight;
        });
        engine.simulate(0.1f, kFrame);
    }

    void step() {
        // What a menu's behaviours do each frame: re-read and show the balance.
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%d", 1000 * (frame++ % 97));
        if (money) money->set_text(buffer);
        // The mouse moving over the grid, pressing and releasing now and then.
        const float x = 100.0f + static_cast<float>(frame % 600) * 2.5f;
        input.feed_mouse_button(0, frame % 30 < 3, {x, 300.0f});
        engine.step(kFrame);
    }
};

void BM_EngineFrameWithoutUi(benchmark::State& state) {
    Menu menu(false);
    for (auto _ : state)
        menu.step();
}
BENCHMARK(BM_EngineFrameWithoutUi)->Unit(benchmark::kMicrosecond);

void BM_EngineFrameWithUi200Widgets(benchmark::State& state) {
    Menu menu(true);
    for (int i = 0; i < 120; ++i)
        menu.step(); // warm: buffers reach their size
    const long long before = siren::bench::heap_allocations();
    const std::uint64_t imgui_before = imgui_allocation_count();
    long long frames = 0;
    for (auto _ : state) {
        menu.step();
        ++frames;
    }
    const UiDrawData& d = menu.engine.find_service<UiSystem>()->draw_data();
    // Dear ImGui allocates with malloc, which operator new does not see: count both.
    const auto allocations = static_cast<double>(siren::bench::heap_allocations() - before) +
                             static_cast<double>(imgui_allocation_count() - imgui_before);
    state.counters["allocs_per_frame"] = allocations / static_cast<double>(frames);
    state.counters["vertices"] = static_cast<double>(d.vertex_count);
    state.counters["atlas_px"] = static_cast<double>(d.font.width * d.font.height);
}
BENCHMARK(BM_EngineFrameWithUi200Widgets)->Unit(benchmark::kMicrosecond);

// The UI's render phase alone (events, layout and drawing), called directly.
void BM_UiRenderPhase200Widgets(benchmark::State& state) {
    Menu menu(true);
    for (int i = 0; i < 120; ++i)
        menu.step();
    UiSystem& ui = *menu.engine.find_service<UiSystem>();
    for (auto _ : state) {
        ui.on_render();
        benchmark::DoNotOptimize(ui.draw_data().vertex_count);
    }
}
BENCHMARK(BM_UiRenderPhase200Widgets)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace siren::ui

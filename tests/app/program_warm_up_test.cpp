// The shader programs built ahead where the player waits: every draw state the game's scenes
// draw is in the list built ahead for its quality level (a scene that draws a new one would
// otherwise compile it in its first frames, unseen by anyone until a player feels it), and the
// hidden draws that build them change no pixel.

#include "game_fixture.h"
#include "platform/render/offscreen_gl_context.h"
#include "platform/render/render_system.h"
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace siren {
namespace {

/// The whole game drawn through OpenGL into a small offscreen picture.
struct GlGame {
    std::unique_ptr<OffscreenGlContext> context;
    testkit::HeadlessGame game;
    RenderSystem* render = nullptr;
    std::string error;

    GlGame(const std::string& tag, int quality)
        : context(OffscreenGlContext::create(&error)), game(tag, true) {
        Engine& e = game.engine();
        render = &e.service<RenderSystem>();
        if (!context) return;
        auto gl = create_gl_backend(e.log());
        if (!gl.backend) {
            error = gl.error;
            return;
        }
        render->set_backend(std::move(gl.backend));
        render->set_output_size(320, 180);
        render->set_drawing(true);
        e.service<ui::UiSystem>().set_screen_size({320.0f, 180.0f});
        e.service<ui::UiSystem>().set_painting(true);
        e.set_quality_level(quality);
    }
    ~GlGame() {
        if (render) render->set_backend(nullptr);
    }
    bool ok() const { return context && std::string(render->backend().name()) == "gl"; }
    void play(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 30.0f); ++i)
            game.engine().step(1.0f / 30.0f);
    }
    /// Drawn states missing from the quality level's list (but those in `before`), as lines
    /// of the table.
    std::string missing(int quality, const std::vector<std::uint32_t>& before) const {
        const auto list = warm_up_states(quality);
        std::string out;
        for (const std::uint32_t key : render->backend().drawn_states())
            if (std::find(list.begin(), list.end(), key) == list.end() &&
                std::find(before.begin(), before.end(), key) == before.end()) {
                char line[32];
                std::snprintf(line, sizeof line, "0x%08xu, ", static_cast<unsigned>(key));
                out += line;
            }
        return out;
    }
};

class EveryDrawnState : public ::testing::TestWithParam<int> {};

// The start-up picture, the garage, a city level driven, an open map and a highway.
TEST_P(EveryDrawnState, IsInTheListBuiltAhead) {
    const int quality = GetParam();
    GlGame g("warm-up-list-" + std::to_string(quality), quality);
    ASSERT_TRUE(g.ok()) << "cannot draw through OpenGL 3.3: " << g.error;
    Engine& e = g.game.engine();
    // The start-up picture and the garage (the first run picks its own quality level there:
    // ours is set again once the garage shows), then ramp level 3 of the first world.
    g.game.app->boot();
    g.play(3.5f);
    std::vector<std::uint32_t> first_run; // drawn at the first run's own level
    if (e.quality_level() != quality) {
        const auto drawn = g.render->backend().drawn_states();
        first_run.assign(drawn.begin(), drawn.end());
    }
    e.set_quality_level(quality);
    g.play(2.0f);
    if (CareerManager::Instance) CareerManager::Instance->SetWorldData(0);
    g.game.store().set_int(saved_state::kGameplayType, 0);
    g.game.store().set_int(saved_state::current_selected_level(0), 2);
    e.load_scene(scene_names::kRamps);
    g.play(8.0f);
    for (const char* scene : {scene_names::kWinter, scene_names::kHighwaySunny}) {
        e.load_scene(scene);
        g.play(4.0f);
        EXPECT_EQ(e.active_scene_name(), scene);
    }
    EXPECT_EQ(e.quality_level(), quality);
    EXPECT_GT(g.render->backend().drawn_states().size(), 5u);
    EXPECT_EQ(g.missing(quality, first_run), "")
        << "quality " << quality << ": draw states missing from "
        << "warm_up_states (render_gl_warm_up.cpp)";
}

INSTANTIATE_TEST_SUITE_P(QualityLevels, EveryDrawnState,
                         ::testing::Values(kQualityLowest, 1, kQualityHighest));

// The start-up hold builds the whole list, and a frame that builds some shows the same
// picture to the bit as the same frame drawn again without.
TEST(ProgramWarmUp, TheHoldBuildsTheListUnseen) {
    GlGame g("warm-up-hold", 1);
    ASSERT_TRUE(g.ok()) << g.error;
    g.game.app->boot();
    Engine& e = g.game.engine();
    int built = 0, compared = 0;
    for (int i = 0; i < 40; ++i) {
        e.step(1.0f / 30.0f);
        if (g.render->last_change() == FrameChange::Nothing) continue;
        const int now = g.render->backend().stats().warmed_up;
        built += now;
        if (now == 0) continue;
        PixelImage with, without;
        ASSERT_TRUE(g.render->read_pixels(with));
        g.render->invalidate();
        g.render->render(); // nothing asked of this one
        EXPECT_EQ(g.render->backend().stats().warmed_up, 0);
        ASSERT_TRUE(g.render->read_pixels(without));
        EXPECT_EQ(with.rgba, without.rgba) << "frame " << i;
        ++compared;
    }
    EXPECT_EQ(e.active_scene_name(), scene_names::kBoot);
    EXPECT_EQ(g.render->backend().stats().errors, 0);
    // All of the list but what the start-up scene drew itself, in the first frames of the hold.
    const auto list = warm_up_states(1);
    const auto drawn = g.render->backend().drawn_states();
    const auto unbuilt = std::count_if(list.begin(), list.end(), [&](std::uint32_t k) {
        return !std::binary_search(drawn.begin(), drawn.end(), k);
    });
    EXPECT_GT(compared, 0);
    EXPECT_EQ(built, unbuilt);
}

} // namespace
} // namespace siren

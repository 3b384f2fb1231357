#pragma once
// The real menu scene on a fresh in-memory store: the start-up scene's persisting services
// (career, ads, social start-up), then the garage, with ads that load at once.

#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "progress/saved_state.h"
#include "support/game_context.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace siren::testkit {

inline GameContextOptions menu_options(float fill_rate = 1.0f) {
    GameContextOptions o;
    o.settings.ads.fill_rate = fill_rate;
    o.settings.ads.latency_seconds = 0.0f;
    return o;
}

struct MenuScene : ::testing::Test {
    explicit MenuScene(float fill_rate = 1.0f) : game(menu_options(fill_rate)) {}
    GameContext game;
    Engine& engine = game.engine;
    PrefStore& store = game.store;

    /// Boots, opens the garage and lets its start-up run.
    void open_menu() {
        game.load(scene_names::kBoot);
        game.load(scene_names::kMenu);
        frames(3);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.step(1.0f / 60.0f);
    }
    GameObject& object(const std::string& path) {
        GameObject* o = engine.find(path);
        EXPECT_NE(o, nullptr) << path;
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    bool active(const std::string& path) {
        GameObject* o = engine.find(path);
        return o && o->active_in_hierarchy();
    }
    /// Presses a button as Enter would (the pointer path is the flow tests' job).
    void press(const std::string& path) {
        auto* b = object(path).get<ui::Button>();
        ASSERT_NE(b, nullptr) << path;
        ASSERT_TRUE(b->is_interactive()) << path << " cannot be pressed";
        b->submit();
        frames(1);
    }
    std::string text(const std::string& path) {
        auto* t = object(path).get<ui::Text>();
        return t ? t->text : std::string("<no text>");
    }
};

inline const std::string kGarage = "MenuCanvas/GarageScreen/";

} // namespace siren::testkit

#pragma once
// A whole game in a temporary data folder, run headless: the start-up, the menu, the levels.

#include "app/game_app.h"
#include "app/game_hooks.h"
#include "app/script/object_path.h"
#include "app/script/script_runner.h"
#include "progress/career_manager.h"
#include "progress/saved_state.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace siren::testkit {

struct HeadlessGame {
    testkit::TempFolder dir;
    std::unique_ptr<GameApp> app;
    ScriptHooks hooks;
    std::ostringstream out;

    explicit HeadlessGame(const std::string& tag, bool autopilot = true) : dir(tag) {
        CommandLine cl;
        cl.headless = true;
        cl.autoplay = autopilot;
        cl.data_dir = dir.path().string();
        cl.seed = 1; // tests replay the same run
        app = std::make_unique<GameApp>(cl);
        Engine& e = app->engine();
        hooks = make_game_hooks(e, [&e](float dt) { e.step(dt); });
    }
    ~HeadlessGame() { app.reset(); }
    Engine& engine() { return app->engine(); }
    PrefStore& store() { return app->store(); }
    ScriptResult run(const std::string& script) {
        return run_script(script, engine(), store(), hooks, out);
    }
    GameObject* find(const std::string& path) { return find_by_path(engine(), path); }
    bool active(const std::string& path) {
        GameObject* o = find(path);
        return o && o->active_in_hierarchy();
    }
    /// Boots past the start-up and loads ramp or bump (`type` 0 or 1) level `index` of `world`
    /// straight into the level scene, as the level panel would.
    void load_level(int world, int type, int index) {
        app->boot();
        engine().simulate(3.5f);
        if (CareerManager::Instance) CareerManager::Instance->SetWorldData(world);
        store().set_int(saved_state::kGameplayType, type);
        store().set_int(saved_state::current_selected_level(type), index);
        engine().load_scene(scene_names::kRamps);
    }
    /// Steps until `path` is active or `seconds` of game time have passed.
    bool run_until_active(const std::string& path, float seconds) {
        const double end = engine().time().time + static_cast<double>(seconds);
        while (engine().time().time < end) {
            engine().step(1.0f / 60.0f);
            if (active(path)) return true;
        }
        return false;
    }
};

} // namespace siren::testkit

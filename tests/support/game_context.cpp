/*
 * Sets up a headless engine with an in-memory store, fixed-seed ads and optional game content, and
 * takes it down in an order that keeps the store alive while objects end.
 */
#include "support/game_context.h"

#include "content/game_services.h"
#include "platform/prefs/prefs_system.h"

namespace siren::testkit {

// The store is built from the engine's log, so `engine` must stay declared before `store`.
GameContext::GameContext(GameContextOptions options) : engine(options.engine), store(engine.log()) {
    install_game_services(engine, store, options.settings,
                          GameServiceOptions{.headless = true, .seed = kTestAdSeed});
    if (options.register_content) {
        ContentOptions content;
        content.autopilot = options.autopilot;
        levels = register_game_content(engine, options.settings, content);
    } else {
        levels = std::make_shared<LevelCatalog>();
    }
}

GameContext::~GameContext() {
    engine.shutdown();
    // The store goes before the engine: its log must stop committing it.
    detach_prefs(engine);
}

void GameContext::load(std::string_view scene, float dt) {
    engine.load_scene(scene);
    engine.step(dt);
}

} // namespace siren::testkit

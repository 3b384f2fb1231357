#pragma once
// A game test context: a headless engine with an in-memory saved state, the start-up services
// installed exactly as the game installs them, the game's content registered, and time that
// runs on demand. A test may register its own scenes and templates over the game's.

#include "content/game_content.h"
#include "content/game_settings.h"
#include "platform/prefs/pref_store.h"
#include "platform/scene/engine.h"

#include <memory>

namespace siren::testkit {

/// The seed of the simulated ad network's fill draws in tests.
inline constexpr std::uint64_t kTestAdSeed = 0xad5;

struct GameContextOptions {
    EngineSettings engine{};      ///< engine settings (scene load time, seed)
    GameSettings settings{};      ///< as from the settings file (ad fill and latency)
    bool autopilot = false;       ///< level scenes drive the car with the autopilot
    bool register_content = true; ///< the game's scenes and templates
};

class GameContext {
public:
    explicit GameContext(GameContextOptions options = {});
    /// Ends the scene objects while the saved state is still there.
    ~GameContext();
    GameContext(const GameContext&) = delete;
    GameContext& operator=(const GameContext&) = delete;

    /// Runs frames of `dt` until `seconds` of real time have passed.
    void simulate(float seconds, float dt = 1.0f / 60.0f) { engine.simulate(seconds, dt); }
    /// Loads `scene` and runs one frame so that it is active.
    void load(std::string_view scene, float dt = 0.02f);

    Engine engine;
    PrefStore store; ///< in memory
    /// The shipped levels (empty without the game's content).
    std::shared_ptr<const LevelCatalog> levels;
};

} // namespace siren::testkit

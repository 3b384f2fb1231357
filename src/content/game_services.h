#pragma once
// The services the game's scenes stand on, installed in one place: the game's start-up and the
// game test context both call install_game_services(), so the two cannot drift apart.

#include "content/game_settings.h"
#include "platform/core/math.h"
#include "platform/prefs/pref_store.h"
#include "platform/scene/engine.h"

#include <cstdint>
#include <string>

namespace siren {

struct GameServiceOptions {
    Vec2 screen_size{1280.0f, 720.0f}; ///< pixels, until a window reports its own
    bool headless = true;              ///< ads close at once and links are only recorded
    std::uint64_t seed = 1;            ///< the simulated ad network's random numbers
    std::string social_events_file{};  ///< the social event log; empty: kept in memory
    int audio_sample_rate = 0;         ///< the mixer's rate in Hz; 0: its default
};

/// Installs, in frame order: the saved state (`store`, which must outlive the engine's frames),
/// the ad service, the system services, the social SDK, the physics world, the car manager,
/// input (with the settings' key bindings), the UI, the renderer (its null backend until a
/// window gives it one), the audio mixer, the game's sounds and the scene loader.
void install_game_services(Engine& engine, PrefStore& store, const GameSettings& settings,
                           const GameServiceOptions& options);

} // namespace siren

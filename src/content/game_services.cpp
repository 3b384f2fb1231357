/*
 * Adds every engine-wide service in a fixed order, turning the settings and the caller's options
 * into each service's own settings. The order is part of the behaviour, since the engine runs the
 * systems in the order they are added: input comes before the replay system, and the UI before the
 * renderer. Saved state goes first and the scene loader last.
 */
#include "content/game_services.h"

#include "content/game_content.h"
#include "content/game_sounds.h"
#include "platform/ads/ad_service.h"
#include "platform/audio/audio_mixer.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "platform/loader/scene_loader.h"
#include "platform/net/http_client.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs_system.h"
#include "platform/render/render_system.h"
#include "platform/social/social_sdk.h"
#include "platform/system/system_services.h"
#include "platform/ui/ui_system.h"
#include "replay/replay.h"
#include "replay/replay_viewer.h"

namespace siren {

// Meant for one call per engine, before scenes run. The store is only borrowed and must outlive
// the engine's frames.
void install_game_services(Engine& engine, PrefStore& store, const GameSettings& settings,
                           const GameServiceOptions& options) {
    attach_prefs(engine, store);
    // A headless run closes ads at once, and the seed makes the simulated network's random numbers
    // repeatable.
    engine.add_system<AdService>(engine,
                                 AdServiceSettings{.fill_rate = settings.ads.fill_rate,
                                                   .latency_seconds = settings.ads.latency_seconds,
                                                   .close_at_once = options.headless,
                                                   .seed = options.seed});
    engine.add_system<SystemServices>(engine.log(),
                                      SystemSettings{.record_only = options.headless});
    engine.add_system<HttpClient>(engine.log(), settings.cross_promotion.net);
    engine.add_system<SocialSdk>(engine, SocialSettings{options.social_events_file});
    PhysicsWorld::create(engine);
    engine.add_system<CarSceneManager>(engine);
    auto& input = engine.add_system<Input>();
    // Input and the UI further down get the same size, so pointer positions and layout agree.
    input.set_screen_size(options.screen_size);
    InputBindings bindings = InputBindings::defaults();
    // The [bindings] text from the settings file is first interpreted here, on an object that
    // begins as the defaults.
    bindings.parse(settings.bindings, engine.log());
    input.set_bindings(bindings);
    // After input: it counts each physics step before the recorder and the playback see it.
    engine.add_system<replay::ReplaySystem>(engine);
    // The UI lays out and draws before the renderer, which puts its overlay over the scene.
    const std::string assets = default_assets_dir();
    ui::UiSettings ui_settings;
    ui_settings.fonts = find_game_fonts(assets);
    engine.log().info("Assets from " + assets + ", fonts " + ui_settings.fonts.regular_path);
    engine.add_system<ui::UiSystem>(engine, ui_settings).set_screen_size(options.screen_size);
    engine.add_system<RenderSystem>(engine);
    AudioMixerSettings mixer;
    // Zero or less keeps the mixer's own default rate.
    if (options.audio_sample_rate > 0) mixer.sample_rate = options.audio_sample_rate;
    engine.add_system<AudioMixer>(engine, mixer);
    engine.add_system<GameSounds>(engine);
    // What the replay viewer carries over a scrub that starts the level again.
    engine.add_system<replay::ReplayViewerSession>();
    SceneLoader::install(engine);
}

} // namespace siren

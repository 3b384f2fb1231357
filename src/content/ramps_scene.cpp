#include "content/game_content.h"
#include "content/game_sounds.h"
#include "content/ghost_car_builder.h"
#include "content/level_builder.h"
#include "content/levels/world_table.h"
#include "content/maps/roam_scene.h"
#include "content/obstacles.h"
#include "content/park/stunt_park.h"
#include "content/police_car.h"
#include "content/race_camera.h"
#include "content/scene_kit.h"
#include "content/screens/countdown_builder.h"
#include "content/screens/damage_panel_builder.h"
#include "content/screens/end_screen_builder.h"
#include "content/screens/fail_screen_builder.h"
#include "content/screens/pause_panel_builder.h"
#include "content/screens/race_hud_screen_builder.h"
#include "content/screens/race_screen_builder.h"
#include "content/screens/replay_panel_builder.h"
#include "content/start_banner.h"
#include "content/world_scenery.h"
#include "menu/world_manager.h"
#include "platform/car/touch_drive_panel.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/mesh_builders.h"
#include "platform/render/mesh_renderer.h"
#include "progress/career_manager.h"
#include "progress/saved_state.h"
#include "race/end_level_script.h"
#include "race/obstacles_db.h"
#include "race/race_hud.h"
#include "race/rewarded_ads.h"
#include "race/spawn_level.h"
#include "race/start_level.h"
#include "race/start_semaphore.h"
#include "replay/replay.h"
#include "replay/replay_viewer.h"
#include "vehicle/autopilot.h"
#include "vehicle/player_driver.h"

namespace siren {

namespace {

// The sky, sun, far ground, music and chase camera of a level of `world`; the far ground lies
// level with the chosen level's own ground.
CameraController& build_level_world(Engine& e, const WorldInfo& world, const LevelData* level) {
    kit::look(e, world.look);
    kit::sun(e, {.pitch = world.sun_pitch,
                 .yaw = -40.0f,
                 .intensity = world.sun_intensity,
                 .color = world.sun});
    // Used when no level is passed, which includes free roam even if a level is stored.
    float ground_y = -40.0f;
    if (level) {
        const LevelBox ground = level_ground(*level);
        // The plane goes 0.05 below position.y + size.y of the level's ground, so the two surfaces
        // do not share a height and flicker. With position.y = -1 and size.y = 1 it lies at -0.05.
        ground_y = ground.position.y + ground.size.y - 0.05f;
    }
    kit::mesh_object(e, {.name = "FarGround",
                         .mesh = make_plane({3000.0f, 3000.0f}),
                         .material = kit::material(world.ground, 0.05f),
                         .position = {0.0f, ground_y, 0.0f}})
        .get<MeshRenderer>()
        ->set_cast_shadows(false); // below everything: nothing to shadow
    GameSounds::add_music(e.create_object("Music"), 0.35f);
    GameObject& cam = kit::camera(e, {.name = "MainCamera",
                                      .position = {0.0f, 5.0f, -10.0f},
                                      .look_at = {0.0f, 0.0f, 0.0f},
                                      .field_of_view = 62.0f});
    return add_race_camera(cam);
}

// Both level families of the world, with the one level the scene was loaded for built (and
// inactive until StartLevel shows it): a level is chosen before its scene loads, so the other
// 39 would only hold memory (about 10 MiB of meshes, bodies and batches).
void build_level_families(Engine& e, const WorldLevels& catalog, GameObject& controls,
                          const WorldInfo& world, Transform& setup, const LevelData* chosen) {
    // build_ramps_scene looks both roots up again by these names to fit volumes and markers; a
    // root renamed here alone would be skipped there without an error.
    GameObject& ramps = e.create_object("MegaRampParent");
    GameObject& bumps = e.create_object("BumpslevelParent");
    // Placed under the set-up root, unlike the two family roots, so it is inactive in free roam
    // along with the rest of "Levels".
    auto& start = e.create_object("StartLevel", &setup).add<StartLevel>();
    start.MegaRampParent = &ramps;
    start.BumpslevelParent = &bumps;
    // Compares addresses, not contents: `chosen` must point into the same catalog storage that is
    // walked below, as a copy of the level would match nothing and no level would be built.
    auto build = [&](const LevelData& l, Transform& family) -> GameObject* {
        return &l == chosen ? &build_level(e, l, family, controls, world) : nullptr;
    };
    // Levels that are not built still take a slot, so list positions match the catalog. With the
    // third ramp chosen, the list starts null, null, level, null.
    for (const LevelData& l : catalog.ramps)
        start.levels.push_back(build(l, ramps.transform()));
    for (const LevelData& l : catalog.bumps)
        start.Bumpslevels.push_back(build(l, bumps.transform()));
}

// The level's best run, when one is kept: the HUD's splits against it and its ghost car. A
// kept run that cannot be used (damaged, another level file or physics) is left out with a log
// line; the run driven now will replace it.
void add_best_run(Engine& e, const std::string& world_id, int family, int level,
                  std::uint64_t level_hash, const RaceSettings& race, RaceHud& hud,
                  replay::ReplayViewer& viewer) {
    auto* replays = e.find_service<replay::ReplaySystem>();
    hud.live_split_ms = [&e]() -> std::span<const std::uint32_t> {
        const auto* system = e.find_service<replay::ReplaySystem>();
        const replay::RunRecorder* recorder = system ? system->active_recorder() : nullptr;
        if (!recorder) return {};
        return recorder->run().split_ms;
    };
    if (!replays || replays->data_folder.empty()) return;
    std::string error;
    const std::optional<replay::RunFile> best =
        replay::load_best_run(replays->data_folder, world_id, family, level, error, level_hash);
    if (!best) {
        if (!error.empty()) e.log().warning("RampsScene: the best run is left out: " + error);
        return;
    }
    hud.best_run.present = true;
    hud.best_run.split_ms = best->split_ms;
    hud.best_run.time_ms = best->result.time_ms;
    hud.best_run.hits = static_cast<int>(best->result.hits);
    if (!race.ghost || best->ghost.empty()) return;
    std::vector<GhostPose> track;
    track.reserve(best->ghost.size());
    for (const replay::GhostPose& p : best->ghost)
        track.push_back({p.position, p.rotation});
    GhostCar& ghost = build_ghost_car(e, police_car_spec(best->car.slot), std::move(track),
                                      static_cast<float>(replay::kStepsPerGhostSample) *
                                          e.time().fixed_delta_time,
                                      replay::ghost_samples_after_respawns(*best));
    // A replay shows its own car alone.
    viewer.hidden_in_replay.emplace_back(&ghost.game_object());
}

} // namespace

void build_ramps_scene(Engine& e, const LevelCatalog& catalog, const ContentOptions& options) {
    PrefStore& store = e.service<PrefStore>();
    const int stored_type = store.get_int(saved_state::kGameplayType);
    const GameplayType type = saved_state::gameplay_type(stored_type);
    int index = store.get_int(saved_state::current_selected_level(stored_type));
    const int world_id = CareerManager::Instance ? CareerManager::Instance->CurrentWorldId : 0;
    const LevelData* chosen = catalog.find(world_id, type, index);
    // A stored level the world does not ship (a save from another version, an edited store)
    // opens the nearest shipped one, which becomes the level played, rather than an empty
    // scene. Free roam shows no level and leaves the stored one alone.
    if (!chosen && store.get_int(saved_state::kFreeRoam) != 1) {
        const int nearest = catalog.nearest_available(world_id, type, index);
        if (nearest >= 0) {
            const std::string key = saved_state::current_selected_level(stored_type);
            // Stored before it is reported: the log line commits the store.
            store.set_int(key, nearest);
            e.log().warning("RampsScene: " + key + " = " + std::to_string(index) +
                            " is no level of world " + std::to_string(world_id + 1) +
                            "; opening LEVEL " + std::to_string(nearest + 1));
            index = nearest;
            chosen = catalog.find(world_id, type, index);
        } else {
            e.log().error("RampsScene: world " + std::to_string(world_id + 1) +
                          " ships no level of this family");
        }
    }
    const WorldInfo* level_world = chosen ? world_table::find_world(chosen->world_look) : nullptr;
    const WorldInfo& current_world = world_table::world_or_first(world_id);
    // The free-roam mark decides which set-up WorldManager shows at start; the one it will hide
    // is built inactive so that it creates nothing (no level car) first.
    const bool free_roam = store.get_int(saved_state::kFreeRoam) == 1;
    auto& world_manager = e.create_object("WorldManager").add<WorldManager>();
    const WorldInfo& world = level_world && !free_roam ? *level_world : current_world;
    CameraController& camera = build_level_world(e, world, free_roam ? nullptr : chosen);
    GameObject& levels = e.create_object("Levels");
    levels.set_active(!free_roam);
    if (chosen)
        build_world_scenery(e, *chosen, world,
                            e.create_object("World", &levels.transform()).transform());

    // The in-race canvas: the driving controls, the countdown, the end screen and the pause panel.
    const RaceScreen race = build_race_screen(e);
    race.controls->set_active(!free_roam);
    if (chosen) race.level->parTime = chosen->par_time;
    race.level->raceStartSeconds = StartSemaphore::kControlsSeconds;
    build_countdown(race);
    build_end_screen(race);
    build_pause_panel(race);
    build_view_button(race, camera);
    RewardedAds& fail_screen = build_fail_screen(race);
    build_damage_panel(race, fail_screen.game_object());
    ObstaclesDB& obstacles = build_obstacles_db(e);
    // Every run of a level is recorded, or it plays a recording given to start_playback.
    auto* replays = e.find_service<replay::ReplaySystem>();
    std::shared_ptr<const replay::RunFile> recording =
        replays ? replays->take_queued_playback() : nullptr;
    obstacles.set_seed(recording ? recording->obstacle_seed
                                 : static_cast<std::uint32_t>(e.random().next_u64()));
    if (recording && !free_roam) {
        e.create_object("RunPlayback").add<replay::RunPlayback>().run = std::move(recording);
    } else if (replays && replays->record && chosen && !free_roam) {
        auto& recorder = e.create_object("RunRecorder").add<replay::RunRecorder>();
        recorder.world_id = current_world.id;
        recorder.family = stored_type == 0 ? replay::kFamilyRamps : replay::kFamilyBumps;
        recorder.level = index;
        recorder.level_hash = chosen->content_hash;
        recorder.obstacle_seed = obstacles.seed();
    }
    RaceHud& hud = build_race_hud(
        race, {.best_time_key =
                   chosen ? saved_state::best_time(level_world ? level_world->id : current_world.id,
                                                   stored_type, index)
                          : std::string(),
               .controls = options.controls});

    build_level_families(e, catalog.world(world_id), *race.controls, world, levels.transform(),
                         chosen);
    replay::ReplayViewer& viewer = build_replay_viewer(race, camera, hud);
    if (chosen && !free_roam)
        add_best_run(e, current_world.id,
                     stored_type == 0 ? replay::kFamilyRamps : replay::kFamilyBumps, index,
                     chosen->content_hash, options.race, hud, viewer);
    for (const char* family : {"MegaRampParent", "BumpslevelParent"})
        if (GameObject* family_root = e.find(family)) {
            fit_fail_volumes_and_checkpoints(family_root->transform(), fail_screen);
            fit_obstacle_markers(family_root->transform());
        }

    GameObject& spawn_point = e.create_object("SpawnPoint", &levels.transform());
    if (chosen) {
        spawn_point.transform().set_position(chosen->spawn.position);
        spawn_point.transform().set_euler_angles({0.0f, chosen->spawn.yaw, 0.0f});
    }
    build_start_banner(e, spawn_point.transform());
    e.create_object("SpawnLevel", &levels.transform()).add<SpawnLevel>().SpawnPoint = &spawn_point;
    e.create_object("StartSemaphore", &levels.transform()).add<StartSemaphore>().ControlsCanvas =
        race.controls;
    auto& driver = e.create_object("PlayerDriver", &levels.transform()).add<PlayerDriver>();
    driver.controls = race.driving;
    driver.touch = race.touch;
    driver.out_of_play.emplace_back(race.level->endScreen.get());
    driver.out_of_play.emplace_back(&fail_screen.game_object());
    driver.start_seconds = StartSemaphore::kControlsSeconds;
    if (options.controls.steer_ramp_up)
        driver.steering.ramp_up_per_second = *options.controls.steer_ramp_up;
    if (options.controls.steer_ramp_back)
        driver.steering.ramp_back_per_second = *options.controls.steer_ramp_back;

    if (options.autopilot && chosen) {
        auto& pilot = e.create_object("Autopilot", &levels.transform()).add<Autopilot>();
        pilot.start_when_active = race.driving;
        pilot.start_seconds = StartSemaphore::kControlsSeconds;
        // At the finish the autopilot stops the car, as a player lets go at the end screen.
        pilot.stop_when_active.emplace_back(race.level->endScreen.get());
        pilot.give_up_seconds = 3.0f * chosen->par_time + 60.0f;
        for (const DrivingPoint& p : chosen->driving_line)
            pilot.line.push_back({p.position, p.speed_kmh});
    }

    // The free-roam set-up: the stunt park with its own car, driving and score run.
    GameObject& free = e.create_object("FreeRoam");
    free.set_active(free_roam);
    const StuntPark park = build_stunt_park(e, free.transform(), current_world);
    const roam::RoamScene roam_setup = roam::build_roam_scene(e, {.world = false,
                                                                  .spawn = park.spawn,
                                                                  .spawn_yaw = park.spawn_yaw,
                                                                  .parent = &free.transform()});
    world_manager.FreeRoam = &free;
    world_manager.Levels = &levels;
    world_manager.UiFreeroam = roam_setup.screen.canvas;
    world_manager.UiDriftLevels = race.controls;
}

} // namespace siren

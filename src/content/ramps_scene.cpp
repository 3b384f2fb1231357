#include "content/game_content.h"
#include "content/game_sounds.h"
#include "content/level_builder.h"
#include "content/maps/roam_scene.h"
#include "content/park/stunt_park.h"
#include "content/obstacles.h"
#include "content/levels/world_table.h"
#include "content/race_camera.h"
#include "content/scene_kit.h"
#include "content/screens/countdown.h"
#include "content/screens/damage_panel.h"
#include "content/screens/end_screen.h"
#include "content/screens/fail_screen.h"
#include "content/screens/pause_panel.h"
#include "content/screens/race_screen.h"
#include "content/start_banner.h"
#include "platform/car/touch_drive_panel.h"
#include "platform/prefs/pref_store.h"
#include "menu/world_manager.h"
#include "platform/render/mesh_builders.h"
#include "platform/render/mesh_renderer.h"
#include "progress/career_manager.h"
#include "progress/saved_state.h"
#include "race/end_level_script.h"
#include "race/rewarded_ads.h"
#include "race/spawn_level.h"
#include "race/start_level.h"
#include "race/start_semaphore.h"
#include "vehicle/autopilot.h"
#include "vehicle/player_driver.h"

namespace siren {

namespace {

// The sky, sun, far ground, music and chase camera of a level of `world`.
CameraController& build_level_world(Engine& e, const WorldInfo& world) {
    kit::look(e, world.look);
    kit::sun(e, {.pitch = 48.0f, .yaw = -40.0f, .intensity = 1.15f});
    kit::mesh_object(e, {.name = "Ground",
                         .mesh = make_plane({3000.0f, 3000.0f}),
                         .material = kit::material(world.ground, 0.05f),
                         .position = {0.0f, -40.0f, 0.0f}})
        .get<MeshRenderer>()
        ->set_cast_shadows(false); // below everything: nothing to shadow
    GameSounds::add_music(e.create_object("Music"), 0.35f);
    GameObject& cam = kit::camera(e, {.name = "MainCamera",
                                      .position = {0.0f, 5.0f, -10.0f},
                                      .look_at = {0.0f, 0.0f, 0.0f},
                                      .field_of_view = 62.0f});
    return add_race_camera(cam);
}

// Both level families, every level inactive until StartLevel shows the chosen one.
void build_level_families(Engine& e, const LevelCatalog& catalog, GameObject& controls, Transform& setup) {
    GameObject& ramps = e.create_object("MegaRampParent");
    GameObject& bumps = e.create_object("BumpslevelParent");
    auto& start = e.create_object("StartLevel", &setup).add<StartLevel>();
    start.MegaRampParent = &ramps;
    start.BumpslevelParent = &bumps;
    for (const LevelData& l : catalog.ramps)
        start.levels.push_back(&build_level(e, l, ramps.transform(), controls));
    for (const LevelData& l : catalog.bumps)
        start.Bumpslevels.push_back(&build_level(e, l, bumps.transform(), controls));
}

} // namespace

void build_ramps_scene(Engine& e, const LevelCatalog& catalog, const ContentOptions& options) {
    PrefStore& store = e.service<PrefStore>();
    const int stored_type = store.get_int(saved_state::kGameplayType);
    const GameplayType type = saved_state::gameplay_type(stored_type);
    const int index = store.get_int(saved_state::current_selected_level(stored_type));
    const LevelData* chosen = catalog.find(type, index);
    const int world_id = CareerManager::Instance ? CareerManager::Instance->CurrentWorldId : 0;
    const WorldInfo* level_world = chosen ? world_table::find_world(chosen->world_look) : nullptr;
    // The free-roam mark decides which set-up WorldManager shows at start; the one it will hide
    // is built inactive so that it creates nothing (no level car) first.
    const bool free_roam = store.get_int(saved_state::kFreeRoam) == 1;
    auto& world_manager = e.create_object("WorldManager").add<WorldManager>();
    const WorldInfo& current_world = world_table::world_or_first(world_id);
    CameraController& camera = build_level_world(e, level_world && !free_roam ? *level_world : current_world);
    GameObject& levels = e.create_object("Levels");
    levels.set_active(!free_roam);

    // The in-race canvas: the driving controls, the countdown, the end screen and the pause panel.
    const RaceScreen race = build_race_screen(e);
    race.controls->set_active(!free_roam);
    if (chosen) race.level->parTime = chosen->par_time;
    build_countdown(race);
    build_end_screen(race);
    build_pause_panel(race);
    build_view_button(race, camera);
    RewardedAds& fail_screen = build_fail_screen(race);
    build_damage_panel(race, fail_screen.game_object());
    build_obstacles_db(e);

    build_level_families(e, catalog, *race.controls, levels.transform());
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
    e.create_object("StartSemaphore", &levels.transform()).add<StartSemaphore>().ControlsCanvas = race.controls;
    auto& driver = e.create_object("PlayerDriver", &levels.transform()).add<PlayerDriver>();
    driver.controls = race.driving;
    driver.touch = race.touch;

    if (options.autopilot && chosen) {
        auto& pilot = e.create_object("Autopilot", &levels.transform()).add<Autopilot>();
        pilot.start_when_active = race.driving;
        for (const DrivingPoint& p : chosen->driving_line)
            pilot.line.push_back({p.position, p.speed_kmh});
    }

    // The free-roam set-up: the stunt park with its own car, driving and score run.
    GameObject& free = e.create_object("FreeRoam");
    free.set_active(free_roam);
    const StuntPark park = build_stunt_park(e, free.transform(), current_world);
    const roam::RoamScene roam_setup = roam::build_roam_scene(e, {.world = false, .spawn = park.spawn, .spawn_yaw = park.spawn_yaw, .parent = &free.transform()});
    world_manager.FreeRoam = &free;
    world_manager.Levels = &levels;
    world_manager.UiFreeroam = roam_setup.screen.canvas;
    world_manager.UiDriftLevels = race.controls;
}

} // namespace siren

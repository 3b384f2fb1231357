/*
 * Assembles the parts an open driving scene shares: optional sky, camera and music, a spawn point,
 * the spawner with its car choices, the score screen, the player's driver and an optional drift
 * detector. The screen is built before the driver and the detector because both are wired to its
 * members. A small behaviour waits for the spawned car and switches off its extra gravity.
 */
#include "content/maps/roam_scene.h"

#include "content/game_sounds.h"
#include "content/police_car.h"
#include "content/race_camera.h"
#include "menu/selected_car_spawner.h"
#include "platform/car/car_controller.h"
#include "platform/car/touch_drive_panel.h"
#include "platform/render/camera.h"
#include "race/drift_detector.h"
#include "race/score_creator.h"
#include "race/score_run_clock.h"
#include "race/spawn_level.h"
#include "vehicle/car_gravity.h"
#include "vehicle/player_driver.h"

namespace siren::roam {

namespace {

// The open places drive at plain gravity: the levels' extra gravity holds the car so firmly
// that a handbrake turn no longer breaks the rear loose, and these places are for drifting.
// Which cars carry the aid is the scene's choice; here the spawned car leaves it off.
class PlainGravity final : public Behaviour {
public:
    Ref<SelectedCarSpawner> spawner;
    // Polls until the spawner has a car, then acts once: it disables itself after the lookup,
    // whether or not the car carried the aid.
    void on_update() override {
        CarController* car = spawner ? spawner->spawned() : nullptr;
        if (!car) return;
        if (auto* aid = car->game_object().get<CarGravity>()) aid->set_enabled(false);
        set_enabled(false);
    }
};

} // namespace

RoamScene build_roam_scene(Engine& e, const RoamSceneSpec& spec) {
    RoamScene scene;
    if (spec.world) {
        kit::look(e, spec.look);
        kit::sun(e, spec.sun);
        GameSounds::add_music(e.create_object("Music"), 0.35f);
        GameObject& cam = kit::camera(e, {.name = "MainCamera",
                                          .position = spec.spawn + Vec3{0.0f, 4.0f, -9.0f},
                                          .look_at = spec.spawn,
                                          .field_of_view = 62.0f});
        cam.get<Camera>()->far_clip = spec.far_clip;
        add_race_camera(cam);
    }
    GameObject& spawn_point = e.create_object("SpawnPoint", spec.parent);
    spawn_point.transform().set_position(spec.spawn);
    spawn_point.transform().set_local_euler_angles({0.0f, spec.spawn_yaw, 0.0f});
    scene.spawn_point = &spawn_point;
    auto& spawner = e.create_object("SelectedCarSpawner", spec.parent).add<SelectedCarSpawner>();
    spawner.SpawnPoint = &spawn_point;
    // Pushed in index order, so entry i of the list is the template of car i.
    for (int i = 0; i < kPoliceCarCount; ++i)
        spawner.cars.push_back(e.load_template(SpawnLevel::car_template_path(i)));
    spawner.game_object().add<PlainGravity>().spawner = &spawner;

    // Copied because the spec is const; a parent set inside spec.screen is overwritten by
    // spec.parent.
    ScoreRunScreenSpec screen_spec = spec.screen;
    screen_spec.parent = spec.parent;
    scene.screen = build_score_run_screen(e, screen_spec);
    auto& driver = e.create_object("PlayerDriver", spec.parent).add<PlayerDriver>();
    driver.controls = scene.screen.driving;
    driver.touch = scene.screen.touch;
    // Without the detector scene.drift stays null, and the caller has to give the clock its
    // scoring source.
    if (spec.drift) {
        auto& drift = e.create_object("DriftDetector", spec.parent).add<DriftDetector>();
        drift.score = scene.screen.score;
        scene.screen.clock->scoringSource = &drift;
        scene.drift = &drift;
    }
    return scene;
}

} // namespace siren::roam

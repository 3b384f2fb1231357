#include "content/content_behaviours.h"
#include "content/game_sounds.h"
#include "content/game_content.h"
#include "content/level_builder.h"
#include "content/scene_kit.h"
#include "content/ui_kit.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs_system.h"
#include "platform/render/mesh_builders.h"
#include "platform/render/mesh_renderer.h"
#include "progress/career_manager.h"
#include "race/end_level_script.h"
#include "race/end_screen_functions.h"
#include "race/spawn_level.h"
#include "race/start_level.h"
#include "race/start_semaphore.h"
#include "vehicle/autopilot.h"

namespace siren {

using namespace kit::palette;

namespace {

RenderSettings world_look(const std::string& look) {
    RenderSettings s;
    if (look == "desert") {
        s.sky_top = {0.30f, 0.52f, 0.85f, 1.0f};
        s.sky_horizon = {0.93f, 0.82f, 0.62f, 1.0f};
        s.fog_color = {0.93f, 0.84f, 0.66f, 1.0f};
        s.sky_ground = {0.70f, 0.58f, 0.40f, 1.0f};
        s.ambient_ground = {0.55f, 0.45f, 0.32f, 1.0f};
    } else if (look == "snow") {
        s.sky_top = {0.45f, 0.58f, 0.75f, 1.0f};
        s.sky_horizon = {0.88f, 0.91f, 0.95f, 1.0f};
        s.fog_color = {0.88f, 0.91f, 0.95f, 1.0f};
        s.sky_ground = {0.85f, 0.88f, 0.92f, 1.0f};
        s.fog_end = 320.0f;
    }
    s.fog_start = 120.0f;
    s.fog_end = std::max(s.fog_end, 600.0f);
    s.shadow_distance = 70.0f;
    return s;
}

Color ground_color(const std::string& look) {
    if (look == "desert") return {0.80f, 0.66f, 0.44f, 1.0f};
    if (look == "snow") return {0.90f, 0.92f, 0.96f, 1.0f};
    return {0.28f, 0.45f, 0.25f, 1.0f};
}

// A touch button that holds a driving action while pressed.
void drive_button(GameObject& parent, std::string name, std::string_view text, Vec2 anchor, Vec2 pos,
                  Vec2 size, Color colour, DrivingAction action) {
    ui::Button& b = kit::button(parent, std::move(name), text, anchor, size, pos, colour, {}, 30.0f);
    b.navigable = false;
    Engine* engine = &parent.engine();
    b.on_pointer_down.add_listener([engine, action] {
        if (auto* input = engine->system<Input>()) input->set_touch_action(action, true);
    });
    b.on_pointer_up.add_listener([engine, action] {
        if (auto* input = engine->system<Input>()) input->set_touch_action(action, false);
    });
}

} // namespace

void build_ramps_scene(Engine& e, const LevelCatalog& catalog, const ContentOptions& options) {
    PrefStore& store = prefs(e);
    const int type = store.get_int("GameplayType");
    const int index = store.get_int("current_selected_level" + std::to_string(type));
    const LevelData* chosen = catalog.find(type, index);
    const int world = CareerManager::Instance ? CareerManager::Instance->CurrentWorldId : 0;
    const std::string look = chosen && !chosen->world_look.empty()
                                 ? chosen->world_look
                                 : (world == 1 ? "desert" : world == 2 ? "snow" : "city");

    kit::look(e, world_look(look));
    kit::sun(e, 48.0f, -40.0f, 1.15f);
    kit::mesh_object(e, nullptr, "Ground", make_plane({3000.0f, 3000.0f}), kit::material(ground_color(look), 0.05f),
                     {0.0f, -40.0f, 0.0f})
        .get<MeshRenderer>()->set_cast_shadows(false); // below everything: nothing to shadow
    GameSounds::add_music(e.create_object("Music"), 0.35f);
    GameObject& cam = kit::camera(e, "MainCamera", {0.0f, 5.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, 62.0f);
    cam.add<ChaseCamera>();

    // The in-race canvas: the driving controls, the countdown, the end screen and the pause panel.
    GameObject& controls = kit::canvas(e, "ControlsCanvas", 1);
    auto& els = controls.add<EndLevelScript>();
    if (chosen) els.parTime = chosen->par_time;
    Ref<EndLevelScript> els_ref = &els;

    GameObject& ui_canvas = kit::stretch(controls, "UiCanvas");
    const Color pad{0.1f, 0.12f, 0.18f, 0.55f};
    drive_button(ui_canvas, "Left", "<", {0.0f, 1.0f}, {30, -30}, {130, 130}, pad, DrivingAction::SteerLeft);
    drive_button(ui_canvas, "Right", ">", {0.0f, 1.0f}, {180, -30}, {130, 130}, pad, DrivingAction::SteerRight);
    drive_button(ui_canvas, "Gas", "GAS", {1.0f, 1.0f}, {-30, -30}, {140, 170}, {0.1f, 0.55f, 0.25f, 0.65f}, DrivingAction::Throttle);
    drive_button(ui_canvas, "Brake", "BRAKE", {1.0f, 1.0f}, {-190, -30}, {140, 130}, {0.65f, 0.12f, 0.12f, 0.65f}, DrivingAction::Brake);
    drive_button(ui_canvas, "Handbrake", "HAND", {1.0f, 1.0f}, {-350, -30}, {120, 100}, pad, DrivingAction::Handbrake);
    ui::Text& timer = kit::label(ui_canvas, "Timer", "", 30.0f, {0.5f, 0.0f}, {300, 50}, {0, 18});
    (void)timer;

    ui::Text& ready = kit::label(controls, "Ready", "READY", 110.0f, {0.5f, 0.4f}, {800, 140});
    ready.color = kGold;
    ready.outline_width = 3.0f;
    ready.game_object().add<CountdownLabel>();
    ui::Text& go = kit::label(controls, "Go", "GO!", 130.0f, {0.5f, 0.4f}, {800, 160});
    go.color = kGreen;
    go.outline_width = 3.0f;
    auto& go_label = go.game_object().add<CountdownLabel>();
    go_label.seconds = 1.2f;
    go_label.long_beep = true;
    els.countScreenText = &kit::label(controls, "CountText", "3", 90.0f, {0.5f, 0.25f}, {300, 120});
    els.countScreenText->color = kGold;
    els.countScreenText->game_object().add<EndCountDisplay>().text = els.countScreenText;

    // The end screen: results and the way on.
    GameObject& end = kit::panel(controls, "EndScreen", {0.5f, 0.5f}, {720, 460}, {}, kPanel, 26.0f).game_object();
    auto& end_functions = end.add<EndScreenFunctions>();
    Ref<EndScreenFunctions> end_ref = &end_functions;
    kit::label(end, "Heading", "LEVEL COMPLETE", 52.0f, {0.5f, 0.0f}, {680, 70}, {0, 30}).color = kGold;
    auto& results = end.add<EndScreenResults>();
    for (int i = 0; i < 3; ++i)
        results.stars[i] = &kit::panel(end, "Star" + std::to_string(i + 1), {0.5f, 0.0f}, {54, 54},
                                       {static_cast<float>(i - 1) * 74.0f, 110}, kGrey, 27.0f);
    results.time = &kit::label(end, "Time", "", 30.0f, {0.3f, 0.0f}, {260, 50}, {0, 175});
    kit::label(end, "Reward", "+1000", 30.0f, {0.7f, 0.0f}, {260, 50}, {0, 175}).color = kGreen;
    kit::button(end, "Next", "NEXT LEVEL", {0.5f, 1.0f}, {420, 84}, {0, -130}, kGreen,
                [end_ref] { if (end_ref) end_ref->NextLevel(); }, 36.0f);
    kit::button(end, "Restart", "RESTART", {0.0f, 1.0f}, {250, 70}, {60, -36}, kBlue,
                [els_ref] { if (els_ref) els_ref->RestartLevel(); });
    kit::button(end, "Garage", "GARAGE", {1.0f, 1.0f}, {250, 70}, {-60, -36}, kGrey,
                [els_ref] { if (els_ref) els_ref->GoGarage(); });
    end.set_active(false);
    els.endScreen = &end;

    GameObject& pause_panel = kit::panel(controls, "PausePanel", {0.5f, 0.5f}, {560, 420}, {}, kPanel, 26.0f).game_object();
    Ref<GameObject> pause_ref = &pause_panel;
    kit::label(pause_panel, "Heading", "PAUSED", 52.0f, {0.5f, 0.0f}, {500, 70}, {0, 30});
    kit::button(pause_panel, "Resume", "RESUME", {0.5f, 0.0f}, {380, 80}, {0, 120}, kGreen, [els_ref, pause_ref] {
        if (pause_ref) pause_ref->set_active(false);
        if (els_ref) els_ref->ResumePause();
    }, 34.0f);
    kit::button(pause_panel, "Restart", "RESTART", {0.5f, 0.0f}, {380, 70}, {0, 215}, kBlue, [els_ref] {
        if (!els_ref) return;
        els_ref->ResumePause();
        els_ref->RestartLevel();
    });
    kit::button(pause_panel, "Garage", "GARAGE", {0.5f, 0.0f}, {380, 70}, {0, 300}, kGrey, [els_ref] {
        if (!els_ref) return;
        els_ref->ResumePause();
        els_ref->GoGarage();
    });
    pause_panel.set_active(false);
    // Back pauses the race, and resumes it from the pause panel.
    controls.add<BackKey>().action = [els_ref, pause_ref] {
        if (!els_ref || !pause_ref || els_ref->isEnded) return;
        const bool paused = pause_ref->active_self();
        pause_ref->set_active(!paused);
        if (paused)
            els_ref->ResumePause();
        else
            els_ref->Pause();
    };
    kit::button(ui_canvas, "Pause", "II", {1.0f, 0.0f}, {80, 80}, {-24, 20}, pad, [els_ref, pause_ref] {
        if (pause_ref) pause_ref->set_active(true);
        if (els_ref) els_ref->Pause();
    }, 34.0f);

    // Both level families, every level inactive until StartLevel shows the chosen one.
    GameObject& ramps = e.create_object("MegaRampParent");
    GameObject& bumps = e.create_object("BumpslevelParent");
    auto& start = e.create_object("StartLevel").add<StartLevel>();
    start.MegaRampParent = &ramps;
    start.BumpslevelParent = &bumps;
    for (const LevelData& l : catalog.ramps) start.levels.push_back(&build_level(e, l, ramps.transform(), controls));
    for (const LevelData& l : catalog.bumps) start.Bumpslevels.push_back(&build_level(e, l, bumps.transform(), controls));

    GameObject& spawn_point = e.create_object("SpawnPoint");
    if (chosen) {
        spawn_point.transform().set_position(chosen->spawn.position);
        spawn_point.transform().set_euler_angles({0.0f, chosen->spawn.yaw, 0.0f});
    }
    e.create_object("SpawnLevel").add<SpawnLevel>().SpawnPoint = &spawn_point;
    e.create_object("StartSemaphore").add<StartSemaphore>().ControlsCanvas = &controls;
    e.create_object("PlayerDriver").add<PlayerDriver>().controls = &ui_canvas;

    if (options.autopilot && chosen) {
        auto& pilot = e.create_object("Autopilot").add<Autopilot>();
        pilot.start_when_active = &ui_canvas;
        for (const DrivingPoint& p : chosen->driving_line) pilot.line.push_back({p.position, p.speed_kmh});
    }
}

} // namespace siren

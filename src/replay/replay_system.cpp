// The recorder, the playback and the service that runs both at physics-step boundaries.

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "platform/prefs/pref_store.h"
#include "progress/career_manager.h"
#include "progress/color_record.h"
#include "progress/saved_state.h"
#include "race/check_point_manager.h"
#include "race/end_level_script.h"
#include "race/rewarded_ads.h"
#include "replay/replay.h"
#include "vehicle/autopilot.h"
#include "vehicle/keyboard_pilot.h"
#include "vehicle/player_driver.h"

#include <cmath>

namespace siren::replay {

namespace {

// Copies the five driving fields of a live input into the recording's form. drive_input is its
// inverse, so a field added to one has to be added to the other, or playback drives differently
// from the run.
StepInput step_input(const DriveInput& in) {
    StepInput s;
    s.throttle = in.throttle;
    s.brake = in.brake;
    s.steer = in.steer;
    s.steer_intent = in.steer_intent;
    s.handbrake = in.handbrake;
    return s;
}

// Builds the live input for one replayed step; whatever else DriveInput holds stays at its
// default.
DriveInput drive_input(const StepInput& s) {
    DriveInput in;
    in.throttle = s.throttle;
    in.brake = s.brake;
    in.steer = s.steer;
    in.steer_intent = s.steer_intent;
    in.handbrake = s.handbrake;
    return in;
}

// Race time in whole milliseconds, rounded rather than cut off: 0.29 s is held in a float as about
// 0.28999999, which truncation would turn into 289 and lround turns into 290.
std::uint32_t race_ms(const EndLevelScript& level) {
    return static_cast<std::uint32_t>(std::lround(static_cast<double>(level.race_time()) * 1000.0));
}

// Reads the selected car's setup from the saved state. The slot comes first because the other keys
// are built from it, and it is clamped so that a stored index outside the car list still names a
// car.
CarSetup car_setup(const PrefStore& store, Log& log) {
    CarSetup car;
    car.slot =
        std::clamp(store.get_int(saved_state::kCarSelectedIndex), 0, saved_state::kCarCount - 1);
    // Kept to 0..255: a stored 300 is recorded as 255, a negative number as 0.
    car.wheels = std::clamp(store.get_int(saved_state::car_wheels(car.slot)), 0, 255);
    car.front_camber = store.get_float(saved_state::front_camber(car.slot));
    car.rear_camber = store.get_float(saved_state::rear_camber(car.slot));
    car.front_suspension = store.get_float(saved_state::front_suspension(car.slot));
    car.rear_suspension = store.get_float(saved_state::rear_suspension(car.slot));
    // With no stored colour the paint keeps CarSetup's default and read_color is not called.
    if (store.has_key(saved_state::car_color(car.slot)))
        car.paint = read_color(store, log, saved_state::car_color(car.slot));
    return car;
}

// Writes when the stored value differs, so replaying with an unchanged setup leaves the store
// alone. The has_key test makes sure a missing key is created even if get_int happens to give the
// wanted value for it.
template <class T> void set_int_if(PrefStore& store, const std::string& key, T value) {
    if (!store.has_key(key) || store.get_int(key) != static_cast<int>(value))
        store.set_int(key, static_cast<int>(value));
}
// The comparison is exact on purpose of repeatability: even a tiny difference in camber or
// suspension is written, because playback has to start from the recorded numbers.
void set_float_if(PrefStore& store, const std::string& key, float value) {
    if (!store.has_key(key) || store.get_float(key) != value) store.set_float(key, value);
}

} // namespace

// --- RunRecorder -------------------------------------------------------------------------------

void RunRecorder::on_enable() {
    if (auto* system = engine().find_service<ReplaySystem>()) system->attach(this);
}

void RunRecorder::on_disable() {
    if (auto* system = engine().find_service<ReplaySystem>()) system->detach(this);
}

// Fills the run's header at the first captured step. The car setup is read from the store here,
// once, so later changes to the saved state do not reach this recording.
void RunRecorder::begin() {
    m_begun = true;
    ReplaySystem* system = engine().find_service<ReplaySystem>();
    m_run.game_version = system ? system->game_version : std::string();
    m_run.world_id = world_id;
    m_run.family = family;
    m_run.level = level;
    m_run.level_hash = level_hash;
    m_run.obstacle_seed = obstacle_seed;
    // Steps per second, from the step's length: 0.02 s gives 50. Rounding keeps a quotient that
    // lands just under a whole number from losing one.
    m_run.step_rate =
        static_cast<std::uint32_t>(std::lround(1.0f / engine().time().fixed_delta_time));
    m_run.car = car_setup(engine().service<PrefStore>(), engine().log());
    // Room for two minutes, 6000 steps at 50 a second, to spare reallocations while driving. It is
    // not a limit; max_steps is.
    m_run.steps.reserve(static_cast<std::size_t>(m_run.step_rate) * 120);
    m_run.ghost.reserve(static_cast<std::size_t>(kGhostRate) * 120);
}

// Appends the step that has just run: its input, a ghost pose when one is due, a split for a new
// checkpoint, and the result once the level ends. Nothing is added after the end or after an
// overflow.
void RunRecorder::capture_step() {
    if (m_ended || m_overflow) return;
    if (!m_begun) begin();
    // This step belongs at index done - 1. With done = 4 and one step stored, the padding loop
    // below adds two empty steps and the real one lands at index 3.
    const std::uint64_t done = engine().service<Input>().scene_steps(); // this step included
    const CarController* car = engine().service<CarSceneManager>().active_car();
    EndLevelScript* els = engine().find_object_of_type<EndLevelScript>();
    StepInput in = car ? step_input(car->applied_input()) : StepInput{};
    // A respawn shows up as a changed counter. It is stored as a flag on this step, and
    // prepare_step respawns the car before running the same step again.
    if (els && els->respawns() != m_respawns) {
        m_respawns = els->respawns();
        in.respawn = true;
    }
    // An overflow drops the whole run, not just its tail: on_update returns early once m_overflow
    // is set, so nothing is published or saved.
    if (done > max_steps) {
        m_overflow = true;
        engine().log().warning("RunRecorder: the run is longer than a replay holds; not kept");
        return;
    }
    // Steps before the recorder began (none in a level scene) drove with no input.
    while (m_run.steps.size() + 1 < done)
        m_run.steps.push_back(StepInput{});
    m_run.steps.push_back(in);
    const std::size_t step = m_run.steps.size() - 1;
    if (step % kStepsPerGhostSample == 0) {
        GhostPose pose;
        if (car) {
            pose.position = car->transform().position();
            pose.rotation = car->transform().rotation();
        } else if (!m_run.ghost.empty()) {
            // Repeats the last pose while there is no car. Skipping the sample would shift the
            // later ones, and prepare_step finds a sample by dividing the step number.
            pose = m_run.ghost.back();
        }
        m_run.ghost.push_back(pose);
    }
    if (els) {
        if (const CheckPointManager* cp = CheckPointManager::Instance.get()) {
            // The address serves as an identity and is not dereferenced. A split is taken when a
            // checkpoint is first seen, so coming back to an earlier one adds no second split.
            const void* now = cp->checkPointTransform.get();
            if (now && std::find(m_checkpoints_seen.begin(), m_checkpoints_seen.end(), now) ==
                           m_checkpoints_seen.end()) {
                m_checkpoints_seen.push_back(now);
                m_run.split_ms.push_back(race_ms(*els));
            }
        }
        if (els->isEnded) {
            m_ended = true;
            m_run.result.finished = !els->skipped();
            m_run.result.time_ms = race_ms(*els);
            // A negative count becomes 0 here; cast directly to unsigned it would become a huge
            // number.
            m_run.result.hits = static_cast<std::uint32_t>(std::max(0, els->hitsTaken));
            // One past the last recorded index: a run that ends in step 99 has end_step 100.
            m_run.result.end_step = static_cast<std::uint32_t>(m_run.steps.size());
        }
    }
}

// Publishes and saves the run once, in a frame update after the physics step that ended it.
void RunRecorder::on_update() {
    if (!m_ended || m_saved || m_overflow) return;
    // Set before the work, so a failed save is reported once and not tried again in every later
    // frame.
    m_saved = true;
    ReplaySystem* system = engine().find_service<ReplaySystem>();
    if (!system) return;
    auto run = std::make_shared<const RunFile>(m_run);
    // Comes before the finish and folder checks, so a run that was skipped or is not written to
    // disk can still be watched through last_run(). It is a copy, independent of the recorder's
    // lifetime.
    system->set_last_run(run);
    if (system->data_folder.empty() || !m_run.result.finished) return;
    // The finish is in the saved state before its replay is: a replay never claims a run the
    // game did not keep.
    PrefStore& store = engine().service<PrefStore>();
    if (!store.commit_now()) {
        system->set_save_problem("the run is not kept: the saved state could not be written");
        engine().log().warning("RunRecorder: " + system->save_problem());
        return;
    }
    const SaveOutcome saved = save_run(system->data_folder, m_run);
    if (!saved.ok) {
        system->set_save_problem(saved.error);
        engine().log().warning("RunRecorder: the run is not kept: " + saved.error);
        return;
    }
    system->set_save_problem({});
    engine().log().info(std::string("Replay kept") + (saved.best ? " as the level's best" : ""));
}

// --- RunPlayback -------------------------------------------------------------------------------

void RunPlayback::on_enable() {
    if (auto* system = engine().find_service<ReplaySystem>()) system->attach(this);
    disable_drivers();
}

void RunPlayback::on_disable() {
    if (auto* system = engine().find_service<ReplaySystem>()) system->detach(this);
}

// Switches off the components that would otherwise compete with the recorded input for control of
// the car.
void RunPlayback::disable_drivers() {
    std::vector<PlayerDriver*> drivers;
    engine().find_objects_of_type(drivers, true);
    for (PlayerDriver* d : drivers)
        d->set_enabled(false);
    std::vector<Autopilot*> pilots;
    engine().find_objects_of_type(pilots, true);
    for (Autopilot* p : pilots)
        p->set_enabled(false);
    std::vector<KeyboardPilot*> keys;
    engine().find_objects_of_type(keys, true);
    for (KeyboardPilot* k : keys)
        k->set_enabled(false);
}

float RunPlayback::race_seconds() const {
    const EndLevelScript* els = engine().find_object_of_type<EndLevelScript>();
    return els ? els->race_time() : 0.0f;
}

// Sets up the step about to run, numbered from 0, after checking where the previous one left the
// car.
void RunPlayback::prepare_step(std::uint32_t step) {
    // Both on_frame_begin and on_fixed_step ask for the same step at a frame boundary. The second
    // request stops here, so a respawn is not carried out twice.
    if (!run || step == m_prepared) return;
    m_prepared = step;
    m_next = step;
    CarController* car = engine().service<CarSceneManager>().active_car();
    // The step just run ended where the recording's did, or the run has left it.
    if (step > 0 && (step - 1) % kStepsPerGhostSample == 0 && car && !m_first_difference) {
        // Poses are recorded after their step has run, so the one to compare belongs to step - 1:
        // ahead of step 1 the car is checked against sample 0. Once a difference is noted the
        // check stops, which keeps the earliest.
        const std::size_t sample = (step - 1) / kStepsPerGhostSample;
        if (sample < run->ghost.size() &&
            glm::length(car->transform().position() - run->ghost[sample].position) > kPoseTolerance)
            m_first_difference = step - 1;
    }
    // Drivers created after the playback started (none in a level scene) stay out too.
    if (step == 0) disable_drivers();
    if (step >= run->steps.size()) {
        if (car) car->set_input(DriveInput{.brake = 1.0f}); // past the end: the car stops
        return;
    }
    const StepInput& in = run->steps[step];
    if (in.respawn) {
        if (auto* els = engine().find_object_of_type<EndLevelScript>()) {
            // A fall's fail screen went away with the continue that respawned the car.
            if (auto* fail = engine().find_object_of_type<RewardedAds>();
                fail && fail->game_object().active_self())
                fail->game_object().set_active(false);
            els->RespawnPlayer();
        }
    }
    if (car) car->set_input(drive_input(in));
}

// --- ReplaySystem ------------------------------------------------------------------------------

void ReplaySystem::on_frame_begin() {
    // Before the first physics step of a scene: its input is set here.
    if (m_playback && engine)
        m_playback->prepare_step(
            static_cast<std::uint32_t>(engine->service<Input>().scene_steps()));
}

// Runs at the end of a physics step: a recorder stores the step that is over, a playback prepares
// the one to come. With both attached the recorder stays silent, so a replay is not recorded as a
// new run.
void ReplaySystem::on_fixed_step(float) {
    if (!engine) return;
    // Input counts the step before this system runs: scene_steps() is the next step's number.
    if (m_recorder && !m_playback) m_recorder->capture_step();
    if (m_playback)
        m_playback->prepare_step(
            static_cast<std::uint32_t>(engine->service<Input>().scene_steps()));
}

// Drops the pointers into the scene that is going away. m_queued is left alone, since it holds the
// run meant for the next scene.
void ReplaySystem::on_scene_unloading() {
    m_recorder = nullptr;
    m_playback = nullptr;
}

// Hands the queued run out once; a second call gets null.
std::shared_ptr<const RunFile> ReplaySystem::take_queued_playback() {
    return std::exchange(m_queued, nullptr);
}

// --- starting a playback -----------------------------------------------------------------------

void start_playback(Engine& engine, std::shared_ptr<const RunFile> run) {
    if (!run) return;
    ReplaySystem& system = engine.service<ReplaySystem>();
    PrefStore& store = engine.service<PrefStore>();
    if (CareerManager* career = CareerManager::Instance.get(); career && system.world_index) {
        const int world = system.world_index(run->world_id);
        // A negative index means the world is not known here; the current one then stays. Setting
        // the world already in use is skipped.
        if (world >= 0 && career->CurrentWorldId != world) career->SetWorldData(world);
    }
    set_int_if(store, std::string(saved_state::kGameplayType), run->family);
    set_int_if(store, saved_state::current_selected_level(run->family), run->level);
    set_int_if(store, std::string(saved_state::kFreeRoam), 0);
    const CarSetup& car = run->car;
    set_int_if(store, std::string(saved_state::kCarSelectedIndex), car.slot);
    set_int_if(store, saved_state::car_wheels(car.slot), car.wheels);
    set_float_if(store, saved_state::front_camber(car.slot), car.front_camber);
    set_float_if(store, saved_state::rear_camber(car.slot), car.rear_camber);
    set_float_if(store, saved_state::front_suspension(car.slot), car.front_suspension);
    set_float_if(store, saved_state::rear_suspension(car.slot), car.rear_suspension);
    const std::string paint = saved_state::car_color(car.slot);
    if (!store.has_key(paint) || read_color(store, engine.log(), paint) != car.paint)
        write_color(store, paint, car.paint);
    // Queued before the load is requested, so the run is waiting when the scene starts. The move
    // comes last because `run` is empty after it and `car` refers into the run.
    system.queue_playback(std::move(run));
    engine.load_scene(scene_names::kRamps);
}

RunPlayback* playback(Engine& engine) {
    ReplaySystem* system = engine.find_service<ReplaySystem>();
    return system ? system->active_playback() : nullptr;
}

// Runs the engine until the playback has reached `step` or is done, and returns the step reached,
// or 0 when there is no playback or it was replaced on the way.
std::uint32_t fast_forward(Engine& engine, std::uint32_t step) {
    const float dt = engine.time().fixed_delta_time;
    // The scene asked for loads at the next frame; then whole frames of steps, the last ones
    // a step each so that none is dropped past the target.
    ReplaySystem& system = engine.service<ReplaySystem>();
    // At most four frames are spent waiting for the scene; if no playback has appeared by then the
    // function gives up with 0.
    for (int guard = 0; guard < 4 && (system.has_queued_playback() || !playback(engine)); ++guard)
        engine.step(dt);
    RunPlayback* p = playback(engine);
    if (!p) return 0;
    // A frame of n steps runs exactly n (the engine runs at most kFastForwardSteps a frame and
    // keeps less than a step over), so the target is never passed.
    while (playback(engine) == p && p->step() < step && !p->done()) {
        const std::uint32_t left = step - p->step();
        // Full frames while enough steps remain, then single ones: with kFastForwardSteps - 1
        // left, that many frames of one step follow.
        const int n = left >= static_cast<std::uint32_t>(kFastForwardSteps) ? kFastForwardSteps : 1;
        engine.step(dt * static_cast<float>(n));
    }
    return playback(engine) == p ? p->step() : 0;
}

} // namespace siren::replay

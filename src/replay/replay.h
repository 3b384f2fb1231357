#pragma once
// Runs recorded and played again: the run file (what one drive of a level holds and how it is
// read and written), the replays kept in the data folder, the recorder of the live run and the
// playback that drives the player's car from a recording.
//
// A run is repeatable because the game steps its simulation in fixed physics steps (50 a
// second) and nothing drawn feeds back into it: given the same level file, car set-up, obstacle
// seed and the input the car took at every step, the run ends at the same step with the same
// hits, at any frame rate. The file stores exactly that (docs/replay-format.md has every byte).
//
// How the pieces fit:
//
//   * `ReplaySystem` is an engine service (installed by install_game_services, after Input).
//     At the end of every physics step it lets the scene's `RunRecorder` capture the step and
//     the scene's `RunPlayback` set the car's input for the next one. A level scene gets a
//     RunRecorder from its builder; a RunPlayback is added by `start_playback` (below).
//
//   * Recording (nothing to do for a viewer): every level run records itself. When the level
//     ends (finish or skip) the recorder takes the result, commits the saved state and then
//     writes the run as the level's "last" replay, and as its "best" when it beats the kept
//     best by the level's rule (`better_run`). While the level runs,
//     `ReplaySystem::active_recorder()->run()` is the run so far (`split_ms` grows at each
//     checkpoint passed: the live splits of a HUD); `ReplaySystem::last_run()` is the last
//     ended run of this session (for WATCH REPLAY on the end screen).
//
//   * A ghost of the level's best run needs no simulation: load it once when the level scene
//     is built, with
//       auto& replays = engine.service<ReplaySystem>();
//       std::string why;
//       auto best = load_best_run(replays.data_folder, world_id, family, level, why,
//                                 replays.level_hash(world_id, family, level));
//     (nullopt with `why` empty: no best yet; with `why`: unusable, say it in the log), and
//     each frame draw it at `ghost_pose_at(*best, scene_seconds)`, scene_seconds being the
//     scene's physics steps (Input::scene_steps()) times the step length plus the frame's
//     fixed_alpha share of a step. Its splits are `best->split_ms`. world_id is the career
//     world's id (world_table::world_or_first(CareerManager::Instance->CurrentWorldId).id), family
//     the stored gameplay type (0 ramps, else 1), level its index.
//
//   * Playback, how a viewer uses it:
//       std::shared_ptr<const RunFile> run = replays.last_run();   // or a file's, made shared
//       replay::start_playback(engine, run);                       // loads the level scene
//     The level scene loads with the recorded level and car (written into the saved state only
//     where they differ); its drivers (PlayerDriver, Autopilot, KeyboardPilot) are disabled,
//     the car takes the recorded input at every step and the level's end pays and saves nothing
//     (EndLevelScript::replaying). `playback(engine)` gives the scene's RunPlayback (null until
//     the scene is built, a frame after start_playback): `step()` is the physics step reached,
//     `total_steps()` the recording's length, `done()` true past its end, `race_seconds()` the
//     replay's race clock. Pausing and speeds are the engine's time scale
//     (`engine.set_time_scale(0.25f)`, 0 to pause): the playback follows the physics steps,
//     whatever the frame rate. A viewer's own objects go in the level scene after it is built
//     (they are destroyed with it, at every scrub back).
//
//   * Scrubbing to step N: the simulation cannot run backwards, so a scrub back re-simulates
//     from the start: `start_playback(engine, run)` again, then `fast_forward(engine, N)`,
//     which loads the scene and steps the engine kFastForwardSteps physics steps a frame with
//     drawing off until the playback has reached step N (a 50 s run re-simulates in about
//     20 ms headless). A scrub forward needs only fast_forward. Step N is at race time
//     N / kStepRate - StartSemaphore::kControlsSeconds (the clock starts with the controls).
//
//   * Verification (`--headless --verify-replay FILE`): `verify_run` in app/replay_run.h; a
//     playback's `first_difference()` says where a run left its recording.
//
// Files of a level are named by validated ids only (`valid_world_id`): the paths below never
// take text from a file or the command line unchecked.

#include "platform/core/color.h"
#include "platform/core/math.h"
#include "platform/scene/engine.h"

#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace siren {
class CarController;
class EndLevelScript;
} // namespace siren

namespace siren::replay {

/// The file format's version, the first field after the magic: the version new files are
/// written in. Files of every version from kOldestFormatVersion on are read.
inline constexpr std::uint32_t kFormatVersion = 2;
inline constexpr std::uint32_t kOldestFormatVersion = 1;
/// The simulation's version: raised whenever a change to physics, the car, the level builder or
/// the race rules can change how a recorded input plays out. A file of another physics version
/// is refused rather than replayed to a different end.
inline constexpr std::uint32_t kPhysicsVersion = 1;
/// Physics steps per second the game records at.
inline constexpr std::uint32_t kStepRate = 50;
/// Ghost pose samples per second (one every kStepRate / kGhostRate physics steps).
inline constexpr std::uint32_t kGhostRate = 10;
inline constexpr std::uint32_t kStepsPerGhostSample = kStepRate / kGhostRate;
/// Physics steps of each frame `fast_forward` runs.
inline constexpr int kFastForwardSteps = 5;

/// The level families, as the game stores them (saved_state::kGameplayType).
inline constexpr int kFamilyRamps = 0;
inline constexpr int kFamilyBumps = 1;

/// What the car took in one physics step: the driving after bindings, steering ramp and touch
/// buttons, exactly as the car applied it, and whether the car was put back on its last
/// checkpoint right before the step (the reset key, or a continue after a fall).
struct StepInput {
    float throttle = 0.0f;     ///< 0..1
    float brake = 0.0f;        ///< 0..1
    float steer = 0.0f;        ///< -1..1
    float steer_intent = 0.0f; ///< -1..1, the steering asked for (the body's drift look)
    bool handbrake = false;
    bool respawn = false;
    /// The same bits (-0 and +0 differ: the car could tell them apart).
    friend bool operator==(const StepInput& a, const StepInput& b) {
        return same_bits(a.throttle, b.throttle) && same_bits(a.brake, b.brake) &&
               same_bits(a.steer, b.steer) && same_bits(a.steer_intent, b.steer_intent) &&
               a.handbrake == b.handbrake && a.respawn == b.respawn;
    }
    static bool same_bits(float a, float b) {
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    }
};

/// One ghost sample: the car's body in the world.
struct GhostPose {
    Vec3 position{0.0f};
    Quat rotation = quat_identity();
};

/// The car as it was set up in the garage for the run.
struct CarSetup {
    int slot = 0;   ///< garage car, 0 .. saved_state::kCarCount - 1
    int wheels = 0; ///< wheel set (saved_state::car_wheels)
    float front_camber = 0.0f;
    float rear_camber = 0.0f;
    float front_suspension = 0.0f;
    float rear_suspension = 0.0f;
    Color paint = Color::white();
};

/// How the run ended.
struct RunResult {
    bool finished = false;     ///< the finish was reached (not skipped, not left)
    std::uint32_t time_ms = 0; ///< the race clock at the end
    std::uint32_t hits = 0;    ///< hurdle hits taken (bump levels)
    /// The physics step (counted from the scene's first) the level ended at.
    std::uint32_t end_step = 0;
};

/// Everything one file holds.
struct RunFile {
    // --- header: what makes the run repeatable
    std::uint32_t format_version = kFormatVersion;
    std::string game_version; ///< "0.1.0 (commit abc1234)", for the reader's information
    std::uint32_t physics_version = kPhysicsVersion;
    std::string world_id; ///< [a-z0-9_-]{1,32}
    int family = kFamilyRamps;
    int level = 0;                ///< 0-based level index within the family
    std::uint64_t level_hash = 0; ///< level_file_hash of the level file's bytes
    CarSetup car;
    std::uint32_t obstacle_seed = 0; ///< seeds the level's obstacle choice
    std::uint32_t step_rate = kStepRate;
    // --- result
    RunResult result;
    /// The race clock (ms) at each checkpoint the run passed, in the order passed.
    std::vector<std::uint32_t> split_ms;
    // --- the run
    /// The input of every physics step from the scene's first (index = step).
    std::vector<StepInput> steps;
    /// The car's pose every kStepsPerGhostSample steps from step 0 (index i: at the end of step
    /// i * kStepsPerGhostSample), quantised (1 cm, about 0.01 degree; a rotation read back is a
    /// unit quaternion only to within that rounding: ghost_pose_at normalises).
    std::vector<GhostPose> ghost;
};

/// Limits of the reader; a file past one is refused.
struct RunFileLimits {
    std::size_t max_bytes = 4u << 20;
    std::uint32_t max_seconds = 30 * 60; ///< steps at most step_rate times this
    std::size_t max_text = 64;           ///< game version and world id
    std::size_t max_splits = 256;
};

/// A file read, or why it is refused ("truncated: ...", "damaged: checksum ...", "not a Siren
/// Stunts replay", "format version 9 is not one this game reads (1 to 2)", ...).
struct ReadResult {
    std::optional<RunFile> file;
    std::string error;
    bool ok() const { return file.has_value(); }
};

ReadResult read_run_file(std::string_view bytes, const RunFileLimits& limits = {});
/// The file of `run` in format `version` (kFormatVersion unless a test or tool asks for an
/// older one it keeps files of; one this game does not know is kFormatVersion).
std::string write_run_file(const RunFile& run, std::uint32_t version = kFormatVersion);

/// FNV-1a (64 bit) of a level file's bytes, as the file's level_hash.
std::uint64_t level_file_hash(std::string_view bytes);

/// True for a world id a path may be made of: 1 to 32 of [a-z0-9_-].
bool valid_world_id(std::string_view id);

/// True when `a` is a better run than `b` by the level's rule: a finished run beats one that
/// did not finish; on ramp levels the lower time wins; on bump levels fewer hits, then the
/// lower time. A tie is not better.
bool better_run(const RunResult& a, const RunResult& b, int family);

/// <data>/replays
std::filesystem::path replays_folder(const std::filesystem::path& data_folder);
/// <data>/replays/<world>-<ramps|bumps>-<NNN>-best.siren-run (and -last); empty for an invalid
/// world id, family or level.
std::filesystem::path best_run_path(const std::filesystem::path& data_folder,
                                    std::string_view world_id, int family, int level);
std::filesystem::path last_run_path(const std::filesystem::path& data_folder,
                                    std::string_view world_id, int family, int level);

/// The kept best run of a level: nullopt when there is none (error empty) or when it cannot be
/// used (error says why: unreadable, damaged, another physics version, another level file
/// when `level_hash` is given).
std::optional<RunFile> load_best_run(const std::filesystem::path& data_folder,
                                     std::string_view world_id, int family, int level,
                                     std::string& error, std::uint64_t level_hash = 0);

/// Most "last" files kept; older ones (by modification time) are removed beyond it. Best runs
/// are one per level and always kept.
inline constexpr std::size_t kMaxLastRuns = 20;

/// What save_run did.
struct SaveOutcome {
    bool ok = false;
    bool best = false; ///< the run became the level's best
    std::string error; ///< why not, when !ok
};

/// Writes `run` as its level's last run and, when better than the kept best (or there is
/// none, or it is unusable), as its best. Each file is written whole: a temporary file in the
/// folder, fsync, rename over the old one, fsync of the folder. Then prunes "last" files
/// beyond kMaxLastRuns.
SaveOutcome save_run(const std::filesystem::path& data_folder, const RunFile& run);

/// The ghost's pose `seconds` into the race clock's scene time (linear between samples,
/// quaternions slerped); the last sample past the end; identity for an empty track.
GhostPose ghost_pose_at(const RunFile& run, float scene_seconds);

/// The ghost samples taken first after each respawn of the run (ascending, each at most once,
/// none past the track): the car was put back between such a sample and the one before it,
/// however near, so nothing may be drawn between the two.
std::vector<std::uint32_t> ghost_samples_after_respawns(const RunFile& run);

/// Records the live run of a level scene: added by the level scene's builder; nothing to call.
/// Records from the scene's first physics step to the level's end, then saves the run (see
/// the banner). Records nothing while a RunPlayback plays in the scene.
class RunRecorder final : public Behaviour {
public:
    /// The level recorded (set by the scene's builder).
    std::string world_id;
    int family = kFamilyRamps;
    int level = 0;
    std::uint64_t level_hash = 0;
    std::uint32_t obstacle_seed = 0;
    /// Most steps recorded (the reader's limit): a longer run stops recording and is not saved.
    std::uint32_t max_steps = 30 * 60 * kStepRate;

    void on_enable() override;
    void on_disable() override;
    void on_update() override;

    /// The run so far (header and steps; the result once ended()).
    const RunFile& run() const { return m_run; }
    bool ended() const { return m_ended; }
    /// True once the run was written to the replays folder (or there is none to write to).
    bool saved() const { return m_saved; }

    /// Called by ReplaySystem at the end of each physics step.
    void capture_step();

private:
    void begin();
    RunFile m_run;
    bool m_begun = false;
    bool m_ended = false;
    bool m_saved = false;
    bool m_overflow = false;
    int m_respawns = 0;
    std::vector<const void*> m_checkpoints_seen;
    Ref<EndLevelScript> m_level;
};

/// Plays a recording in the level scene it was recorded in: from the scene's first physics step
/// it gives the player's car the recorded input of each step (the scene's own drivers are
/// disabled) and respawns it where the recording did. Added by start_playback; a viewer reads
/// it through playback(engine).
class RunPlayback final : public Behaviour {
public:
    std::shared_ptr<const RunFile> run;

    void on_enable() override;
    void on_disable() override;

    /// The physics steps played so far (the next step to play).
    std::uint32_t step() const { return m_next; }
    std::uint32_t total_steps() const {
        return run ? static_cast<std::uint32_t>(run->steps.size()) : 0u;
    }
    /// True once every recorded step was played.
    bool done() const { return m_next >= total_steps(); }
    /// The race clock of the scene (seconds), as the level shows it.
    float race_seconds() const;

    /// Called by ReplaySystem before each physics step: the input of step `step`.
    void prepare_step(std::uint32_t step);
    /// The first step at whose end the car was more than kPoseTolerance from the recorded ghost
    /// sample (the run is no longer the recorded one); empty while it follows it.
    std::optional<std::uint32_t> first_difference() const { return m_first_difference; }
    static constexpr float kPoseTolerance = 0.05f; ///< m (the track is kept to 1 cm)

private:
    void disable_drivers();
    std::optional<std::uint32_t> m_first_difference;
    mutable Ref<EndLevelScript> m_level;
    std::uint32_t m_next = 0;
    std::uint32_t m_prepared = 0xffffffffu;
};

/// The engine service that runs recorders and playbacks at physics-step boundaries (see the
/// banner), and holds where runs are saved.
class ReplaySystem final : public EngineSystem {
public:
    explicit ReplaySystem(Engine& e) : engine(&e) {}
    /// The data folder runs are saved under (<folder>/replays); empty: runs are not saved.
    std::filesystem::path data_folder;
    /// False: level scenes record nothing (--verify-replay's own runs).
    bool record = true;
    /// This build's version, written into every run.
    std::string game_version;
    /// The career world index of a world id (-1: none), set by the game's content.
    std::function<int(std::string_view)> world_index;
    /// The level file hash of a level (0: no such level), set by the game's content.
    std::function<std::uint64_t(std::string_view world_id, int family, int level)> level_hash;

    void on_frame_begin() override;
    void on_fixed_step(float dt) override;
    void on_scene_unloading() override;

    /// The last run that ended in this session (null before the first).
    std::shared_ptr<const RunFile> last_run() const { return m_last; }
    /// Where the last save failed, for the log; empty when it did not.
    const std::string& save_problem() const { return m_problem; }

    // Used by RunRecorder, RunPlayback and start_playback.
    void attach(RunRecorder* recorder) { m_recorder = recorder; }
    void detach(RunRecorder* recorder) {
        if (m_recorder == recorder) m_recorder = nullptr;
    }
    void attach(RunPlayback* playback) { m_playback = playback; }
    void detach(RunPlayback* playback) {
        if (m_playback == playback) m_playback = nullptr;
    }
    RunPlayback* active_playback() const { return m_playback; }
    RunRecorder* active_recorder() const { return m_recorder; }
    void set_last_run(std::shared_ptr<const RunFile> run) { m_last = std::move(run); }
    void set_save_problem(std::string problem) { m_problem = std::move(problem); }
    /// A playback to add to the next level scene that loads.
    void queue_playback(std::shared_ptr<const RunFile> run) { m_queued = std::move(run); }
    /// The playback queued for the level scene being built (taken by its builder).
    std::shared_ptr<const RunFile> take_queued_playback();
    bool has_queued_playback() const { return m_queued != nullptr; }
    Engine* engine = nullptr;

private:
    RunRecorder* m_recorder = nullptr;
    RunPlayback* m_playback = nullptr;
    std::shared_ptr<const RunFile> m_last;
    std::shared_ptr<const RunFile> m_queued;
    std::string m_problem;
};

/// Loads the level scene of `run` with its car set-up (written into the saved state first:
/// level selection, car slot, tuning, paint, wheels) and plays it. The car set-up and level
/// selection are written only where they differ, so WATCH REPLAY of the run just driven
/// changes nothing.
void start_playback(Engine& engine, std::shared_ptr<const RunFile> run);
/// The scene's playback, or null.
RunPlayback* playback(Engine& engine);
/// Steps the engine until the playback has reached physics step `step` (or its end), in frames
/// of kFastForwardSteps steps with drawing off (a minute of driving re-simulates in well under a
/// second headless). Returns the step reached.
std::uint32_t fast_forward(Engine& engine, std::uint32_t step);

} // namespace siren::replay

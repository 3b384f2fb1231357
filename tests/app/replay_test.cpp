// Recorded runs through the real game: a run recorded by the level's recorder replays to the same
// step at 30, 60 and 144 fps (levels of every world and family, a sliding, handbrake-drifting
// car), its file reads back to the same run, and the best and last runs land in replays/.

#include "app/game_folders.h"
#include "app/replay_run.h"
#include "game_fixture.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "race/end_level_script.h"
#include "race/ghost_car.h"
#include "race/start_semaphore.h"
#include "replay/replay.h"
#include "vehicle/keyboard_pilot.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace siren {
namespace {

using testkit::HeadlessGame;

struct Drive {
    int world = 0;
    int type = 0;
    int level = 0;
    /// A sliding car: the handbrake's rear grip lowered to this (0: the car as it is) and the
    /// handbrake pulled for 0.3 s every 2 s of the drive.
    float handbrake_grip = 0.0f;
    /// Seconds after the first checkpoint at which R puts the car back on it (0: never).
    float respawn_after = 0.0f;
};

// Drives a level with the keyboard pilot at `fps` and returns the run the level's recorder kept
// (null when the level did not end).
std::shared_ptr<const replay::RunFile> record(HeadlessGame& game, const Drive& d, float fps) {
    game.load_level(d.world, d.type, d.level);
    game.engine().step(1.0f / 60.0f);
    const LevelData* level =
        game.app->levels().find(d.world, saved_state::gameplay_type(d.type), d.level);
    if (!level) return nullptr;
    auto& pilot = game.engine().create_object("KeyboardPilot").add<KeyboardPilot>();
    for (const DrivingPoint& p : level->driving_line)
        pilot.line.push_back({p.position, p.speed_kmh});
    pilot.seed = 1;
    pilot.start_seconds = StartSemaphore::kControlsSeconds;
    Input& input = game.engine().service<Input>();
    const float dt = 1.0f / fps;
    bool tuned = false;
    float since_checkpoint = -1.0f;
    for (float t = 0.0f; t < level->par_time * 3.0f + 20.0f; t += dt) {
        if (d.respawn_after > 0.0f && since_checkpoint < d.respawn_after) {
            const replay::RunRecorder* recorder =
                game.engine().service<replay::ReplaySystem>().active_recorder();
            if (since_checkpoint >= 0.0f)
                since_checkpoint += dt;
            else if (recorder && !recorder->run().split_ms.empty())
                since_checkpoint = 0.0f;
            input.feed_key(Key::R, since_checkpoint >= d.respawn_after);
        } else if (d.respawn_after > 0.0f) {
            input.feed_key(Key::R, false);
        }
        if (d.handbrake_grip > 0.0f) {
            if (CarController* car = game.engine().service<CarSceneManager>().active_car();
                car && !tuned) {
                CarSettings s = car->settings();
                s.handbrake_grip = d.handbrake_grip;
                car->set_settings(s);
                tuned = true;
            }
            const float driven = t - StartSemaphore::kControlsSeconds;
            input.feed_key(Key::Space, driven > 1.0f && std::fmod(driven, 2.0f) < 0.3f);
        }
        game.engine().step(dt);
        if (auto* els = game.engine().find_object_of_type<EndLevelScript>(); els && els->isEnded)
            break;
    }
    game.engine().step(dt); // the recorder keeps the run in the frame after the end
    return game.engine().service<replay::ReplaySystem>().last_run();
}

// The handbrake grip is part of the car's settings, not of the recording: a sliding replay
// needs the same car, so the verifying game gets it too.
void tune_on_spawn(HeadlessGame& game, float grip, float fps, const replay::RunFile& run,
                   VerifyOutcome& out) {
    Engine& e = game.engine();
    game.app->boot();
    for (int i = 0; i < 900 && e.active_scene_name() != scene_names::kMenu; ++i)
        e.step(1.0f / 60.0f);
    replay::start_playback(e, std::make_shared<const replay::RunFile>(run));
    bool tuned = grip <= 0.0f;
    const EndLevelScript* els = nullptr;
    for (int frame = 0; frame < 100000; ++frame) {
        e.step(1.0f / fps);
        if (!tuned)
            if (CarController* car = e.service<CarSceneManager>().active_car()) {
                CarSettings s = car->settings();
                s.handbrake_grip = grip;
                car->set_settings(s);
                tuned = true;
            }
        els = e.find_object_of_type<EndLevelScript>();
        const replay::RunPlayback* p = replay::playback(e);
        if ((els && els->isEnded) || (p && p->step() > run.result.end_step + 500)) break;
    }
    const replay::RunPlayback* p = replay::playback(e);
    ASSERT_TRUE(p && els);
    out.replayed.finished = els->isEnded && !els->skipped();
    out.replayed.time_ms =
        static_cast<std::uint32_t>(std::lround(static_cast<double>(els->race_time()) * 1000.0));
    out.replayed.hits = static_cast<std::uint32_t>(els->hitsTaken);
    out.first_difference = p->first_difference();
    out.reproduced = out.replayed.finished == run.result.finished &&
                     out.replayed.time_ms == run.result.time_ms &&
                     out.replayed.hits == run.result.hits;
}

std::vector<Drive> sample_drives() {
    // A level of each world and family, more of them on a machine with more cores.
#ifdef SIREN_LEVEL_PLAY_SAMPLE
    const int per_family = 1; // ten to twenty times slower under the sanitizers
#else
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int per_family = cores >= 12 ? 2 : 1;
#endif
    std::vector<Drive> drives;
    for (int world = 0; world < 3; ++world)
        for (int type = 0; type < 2; ++type)
            for (int k = 0; k < per_family; ++k)
                drives.push_back({world, type, 1 + 3 * k + world, 0.3f});
    return drives;
}

class ReplayDeterminism : public ::testing::TestWithParam<Drive> {};

TEST_P(ReplayDeterminism, ARecordedRunReplaysToTheSameStepAt30_60And144Fps) {
    const Drive d = GetParam();
    std::shared_ptr<const replay::RunFile> run;
    {
        HeadlessGame game("replay-record", /*autopilot=*/false); // the keys drive
        run = record(game, d, 60.0f);
    }
    ASSERT_TRUE(run) << "the level did not end";
    ASSERT_TRUE(run->result.finished);
    std::printf("world %d type %d level %d: %.3f s, %u hits, %zu steps, %zu bytes\n", d.world,
                d.type, d.level + 1, run->result.time_ms / 1000.0, run->result.hits,
                run->steps.size(), replay::write_run_file(*run).size());
    // The file holds the run exactly, in the current layout and in the first (the files players
    // already have), so either verifies as the run itself does below.
    for (const std::uint32_t version : {replay::kFormatVersion, replay::kOldestFormatVersion}) {
        const replay::ReadResult back =
            replay::read_run_file(replay::write_run_file(*run, version));
        ASSERT_TRUE(back.ok()) << version << ": " << back.error;
        EXPECT_EQ(back.file->format_version, version);
        EXPECT_TRUE(back.file->steps == run->steps) << version;
        EXPECT_EQ(back.file->split_ms, run->split_ms) << version;
        EXPECT_EQ(back.file->level_hash, run->level_hash) << version;
    }
    for (const float fps : {30.0f, 60.0f, 144.0f}) {
        HeadlessGame game("replay-verify");
        VerifyOutcome v;
        tune_on_spawn(game, d.handbrake_grip, fps, *run, v);
        EXPECT_TRUE(v.reproduced) << fps << " fps: " << v.replayed.time_ms << " ms, "
                                  << v.replayed.hits << " hits; recorded " << run->result.time_ms
                                  << " ms, " << run->result.hits << " hits";
        EXPECT_FALSE(v.first_difference)
            << fps << " fps: leaves the recording at step " << v.first_difference.value_or(0);
    }
}

// WATCH REPLAY in the game itself: the run plays to the same finish, and its end pays nothing,
// unlocks nothing, keeps no new replay and leaves the saved state as it was.
TEST(Replay, ARunWatchedAgainInTheGameChangesNothingSaved) {
    HeadlessGame game("replay-watch", /*autopilot=*/false);
    const auto run = record(game, {0, 0, 1, 0.0f}, 60.0f);
    ASSERT_TRUE(run && run->result.finished);
    Engine& e = game.engine();
    for (int i = 0; i < 30; ++i)
        e.step(1.0f / 60.0f);
    game.store().commit_now();
    const int money = game.store().get_int(saved_state::kMoney);
    const std::filesystem::path last = replay::last_run_path(game.dir.path(), "city", 0, 1);
    ASSERT_TRUE(std::filesystem::exists(last));
    const auto written = std::filesystem::last_write_time(last);
    const auto kept = e.service<replay::ReplaySystem>().last_run();

    replay::start_playback(e, run);
    const std::uint32_t reached = replay::fast_forward(e, run->result.end_step + 10);
    EXPECT_GE(reached, run->result.end_step);
    auto* els = e.find_object_of_type<EndLevelScript>();
    ASSERT_TRUE(els && els->isEnded);
    EXPECT_EQ(std::lround(els->race_time() * 1000.0f), static_cast<long>(run->result.time_ms));
    EXPECT_EQ(els->payouts(), 0);
    for (int i = 0; i < 30; ++i)
        e.step(1.0f / 60.0f);
    EXPECT_EQ(game.store().get_int(saved_state::kMoney), money);
    EXPECT_EQ(std::filesystem::last_write_time(last), written);
    EXPECT_EQ(e.service<replay::ReplaySystem>().last_run(), kept);
    // A scrub back re-simulates from the start to the step asked for.
    replay::start_playback(e, run);
    EXPECT_EQ(replay::fast_forward(e, 777), 777u);
    const replay::RunPlayback* p = replay::playback(e);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->first_difference());
    const replay::GhostPose ghost = replay::ghost_pose_at(*run, 777 * 0.02f);
    const Vec3 at = e.service<CarSceneManager>().active_car()->transform().position();
    EXPECT_LT(glm::length(at - ghost.position), 0.5f);
}

// R pressed a moment after the first checkpoint puts the car back on it, a few metres behind:
// the recording marks the respawn, the run verifies to the same finish at 30 and 144 fps, and
// its ghost is put down at the checkpoint, never drawn on the way back to it.
TEST(Replay, ARunWithARespawnVerifiesAndItsGhostJumpsAcrossTheRespawn) {
    const Drive d{0, 0, 1, 0.0f, 0.8f};
    std::shared_ptr<const replay::RunFile> run;
    {
        HeadlessGame game("replay-respawn", /*autopilot=*/false);
        run = record(game, d, 60.0f);
    }
    ASSERT_TRUE(run && run->result.finished);
    const auto marked = std::count_if(run->steps.begin(), run->steps.end(),
                                      [](const replay::StepInput& s) { return s.respawn; });
    ASSERT_EQ(marked, 1);
    const replay::ReadResult back = replay::read_run_file(replay::write_run_file(*run));
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_TRUE(back.file->steps == run->steps);
    for (const float fps : {30.0f, 144.0f}) {
        HeadlessGame game("replay-respawn-verify");
        VerifyOutcome v;
        tune_on_spawn(game, 0.0f, fps, *run, v);
        EXPECT_TRUE(v.reproduced) << fps << " fps: " << v.replayed.time_ms << " ms; recorded "
                                  << run->result.time_ms << " ms";
        EXPECT_FALSE(v.first_difference)
            << fps << " fps: leaves the recording at step " << v.first_difference.value_or(0);
    }

    const std::vector<std::uint32_t> after = replay::ghost_samples_after_respawns(*run);
    ASSERT_EQ(after.size(), 1u);
    const std::uint32_t k = after.front();
    ASSERT_GE(k, 2u);
    ASSERT_LT(k + 1, run->ghost.size());
    std::vector<GhostPose> track;
    for (const replay::GhostPose& p : run->ghost)
        track.push_back({p.position, p.rotation});
    const Vec3 from = track[k - 1].position, to = track[k].position;
    // The car went back less far than a car drives in a tenth of a second at top speed: only
    // the mark tells the respawn from driving.
    const float jump = glm::length(to - from);
    EXPECT_GT(jump, 2.0f);
    EXPECT_LT(jump, GhostCarSettings{}.teleport_metres);
    // Across the respawn the ghost stands at one place or the other, never between them, and
    // the samples on either side are not bent toward the other place.
    const float dt = 0.1f;
    for (float f = 0.0f; f < 1.0f; f += 0.125f) {
        const Vec3 at = GhostCar::pose_at(track, dt, (static_cast<float>(k - 1) + f) * dt,
                                          GhostCarSettings{}.teleport_metres, after)
                            .position;
        EXPECT_LT(std::min(glm::length(at - from), glm::length(at - to)), 1e-4f) << f;
    }
    const auto near_line = [&](std::size_t i, float f) {
        // Halfway along a segment beside the respawn: within a few centimetres of its chord.
        const Vec3 at = GhostCar::pose_at(track, dt, (static_cast<float>(i) + f) * dt,
                                          GhostCarSettings{}.teleport_metres, after)
                            .position;
        const Vec3 chord = glm::mix(track[i].position, track[i + 1].position, f);
        return glm::length(at - chord);
    };
    EXPECT_LT(near_line(k - 2, 0.5f), 0.05f);
    EXPECT_LT(near_line(k, 0.5f), 0.05f);
}

// --replay plays in a throwaway folder with the player's own settings: their settings.ini and
// the choices their saved state keeps come along (the quality level only where --quality does
// not say otherwise), and nothing in the player's folder is written, not even a lock.
TEST(Replay, PlaysWithThePlayersOwnSettingsAndLeavesTheirFolderAsItWas) {
    namespace fs = std::filesystem;
    testkit::TempFolder player_dir("replay-player");
    {
        CommandLine cl;
        cl.headless = true;
        cl.data_dir = player_dir.path().string();
        GameApp player(cl);
        player.store().set_int(saved_state::kQualitySettings, 0);
        player.store().set_int(saved_state::kCameraView, 2);
        player.store().set_float(saved_state::kMusicVolume, -12.5f);
        player.store().set_float(saved_state::kSfxVolume, -3.0f);
        ASSERT_TRUE(player.store().commit_now());
    }
    std::ofstream(player_dir / "settings.ini") << "[race]\nghost = false\n";
    auto snapshot = [&] {
        std::vector<std::pair<std::string, fs::file_time_type>> files;
        for (const auto& f : fs::recursive_directory_iterator(player_dir.path()))
            files.emplace_back(f.path().string(), f.last_write_time());
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto before = snapshot();
    const GameFolders player = resolve_game_folders(player_dir.path().string());

    for (const bool quality_given : {false, true}) {
        testkit::TempFolder throwaway("replay-throwaway");
        std::ostringstream err;
        copy_player_settings_file(player, throwaway.path(), err);
        CommandLine cl;
        cl.headless = true;
        cl.data_dir = throwaway.path().string();
        cl.replay = "run.siren-run";
        if (quality_given) cl.quality = 2;
        GameApp app(cl);
        take_player_choices(app, player, quality_given, err);
        EXPECT_EQ(err.str(), "");
        EXPECT_FALSE(app.settings().race.ghost);
        EXPECT_EQ(app.engine().quality_level(), quality_given ? 2 : 0);
        EXPECT_EQ(app.store().get_int(saved_state::kCameraView), 2);
        EXPECT_FLOAT_EQ(app.store().get_float(saved_state::kMusicVolume), -12.5f);
        EXPECT_FLOAT_EQ(app.store().get_float(saved_state::kSfxVolume), -3.0f);
    }
    EXPECT_EQ(snapshot(), before);

    // A player who never played: the defaults, and still nothing written for them.
    testkit::TempFolder fresh("replay-fresh"), throwaway("replay-throwaway");
    std::ostringstream err;
    const GameFolders nobody = resolve_game_folders(fresh.path().string());
    copy_player_settings_file(nobody, throwaway.path(), err);
    CommandLine cl;
    cl.headless = true;
    cl.data_dir = throwaway.path().string();
    cl.replay = "run.siren-run";
    GameApp app(cl);
    take_player_choices(app, nobody, false, err);
    EXPECT_EQ(err.str(), "");
    EXPECT_TRUE(app.settings().race.ghost);
    EXPECT_TRUE(fs::is_empty(fresh.path()));
}

std::string drive_name(const Drive& d) {
    const char* names[] = {"City", "Desert", "Snow"};
    return std::string(names[d.world]) + (d.type ? "Bumps" : "Ramps") + std::to_string(d.level + 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, ReplayDeterminism, ::testing::ValuesIn(sample_drives()),
                         [](const ::testing::TestParamInfo<Drive>& c) {
                             return drive_name(c.param);
                         });

} // namespace
} // namespace siren

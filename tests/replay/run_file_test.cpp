// The run file and the replays folder: what is written reads back bit for bit (the ghost to a
// centimetre), what is damaged is refused with its reason, the best run follows the level's
// rule, the folder stays bounded, and a write killed at any moment leaves only whole files.

#include "replay/replay.h"
#include "support/run_file_reseal.h"
#include "support/temp_folder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace siren::replay {
namespace {

using testkit::resealed;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
// which the reader refuses as not being a replay.
std::string read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A run such as a player drives: ramps of steering, held throttle, a handbrake pull, a respawn,
// values that are not round numbers, and -0.
RunFile sample_run(std::uint32_t time_ms = 41520, std::uint32_t hits = 0, int family = 0) {
    // Every field has a fixed value and nothing is random, so two calls with the same arguments
    // give equal runs. Tests rely on this when they compare a file with a fresh sample, or work
    // out header offsets from the lengths of the strings.
    RunFile run;
    run.game_version = "siren-stunts 0.1.0 (commit abc1234)";
    run.world_id = "desert";
    run.family = family;
    run.level = 7;
    run.level_hash = 0x0123456789abcdefull;
    run.car = {.slot = 3,
               .wheels = 2,
               .front_camber = -2.5f,
               .rear_camber = -1.0f,
               .front_suspension = 0.2f,
               .rear_suspension = 0.25f,
               .paint = {0.9f, 0.1f, 0.2f, 1.0f}};
    run.obstacle_seed = 0xdeadbeefu;
    // The time is a free argument and need not match the 60 s of steps below; end_step is set once
    // the steps exist.
    run.result = {.finished = true, .time_ms = time_ms, .hits = hits, .end_step = 0};
    run.split_ms = {9020, 21340, 33000};
    // 3000 steps at 0.02 s make one minute.
    for (int i = 0; i < 3000; ++i) {
        StepInput s;
        s.throttle = i > 110 ? 1.0f : 0.0f;
        // Brakes in the third block of every three blocks of 400 steps: steps 800 to 1199 and 2000
        // to 2399.
        s.brake = (i / 400) % 3 == 2 ? 0.37f : 0.0f;
        // Steers during the first 300 of every 700 steps, with a value that changes at each step,
        // which is the hard case for packing; the rest is long runs of zero.
        s.steer = std::sin(static_cast<float>(i) * 0.013f) * (i % 700 < 300 ? 1.0f : 0.0f);
        // Step 1000 lies in a stretch without steering, so the negative zero stands among zeros
        // that compare equal to it and would be lost by a writer that merges steps with ==.
        if (i == 1000) s.steer = -0.0f;
        // The intent parts from the steering only above 0.8: 0.9 x 1.25 is 1.125, so the intent is
        // 1, while at 0.7 it stays 0.7. The two therefore cannot be stored as one value.
        s.steer_intent = s.steer * 1.25f > 1.0f ? 1.0f : s.steer;
        s.handbrake = i % 500 > 480;
        s.respawn = i == 2000;
        run.steps.push_back(s);
    }
    run.result.end_step = static_cast<std::uint32_t>(run.steps.size());
    // One ghost sample for every kStepsPerGhostSample steps, starting with step 0, placed by the
    // time of its step.
    for (std::size_t i = 0; i < run.steps.size(); i += kStepsPerGhostSample) {
        const float t = static_cast<float>(i) * 0.02f;
        run.ghost.push_back({Vec3{120.0f + 20.0f * t, 3.0f + std::sin(t), -40.0f + 3.0f * t},
                             angle_axis(t * 7.0f, Vec3{0.1f, 1.0f, 0.05f})});
    }
    return run;
}

// Compares representations, since == calls 0 and -0 equal. memcpy is the well-defined way to see a
// float's bits.
bool same_bits(float a, float b) {
    std::uint32_t x = 0, y = 0;
    std::memcpy(&x, &a, 4);
    std::memcpy(&y, &b, 4);
    return x == y;
}

TEST(RunFile, WhatIsWrittenReadsBackBitForBitAndTheGhostToACentimetre) {
    const RunFile run = sample_run();
    const std::string bytes = write_run_file(run);
    const ReadResult r = read_run_file(bytes);
    ASSERT_TRUE(r.ok()) << r.error;
    const RunFile& back = *r.file;
    EXPECT_EQ(back.game_version, run.game_version);
    EXPECT_EQ(back.world_id, run.world_id);
    EXPECT_EQ(back.level, run.level);
    EXPECT_EQ(back.level_hash, run.level_hash);
    EXPECT_EQ(back.car.slot, 3);
    EXPECT_EQ(back.car.paint, run.car.paint);
    EXPECT_EQ(back.car.front_camber, -2.5f);
    EXPECT_EQ(back.obstacle_seed, run.obstacle_seed);
    EXPECT_EQ(back.split_ms, run.split_ms);
    EXPECT_EQ(back.result.time_ms, run.result.time_ms);
    EXPECT_EQ(back.result.end_step, run.result.end_step);
    ASSERT_EQ(back.steps.size(), run.steps.size());
    for (std::size_t i = 0; i < run.steps.size(); ++i) {
        const StepInput& a = run.steps[i];
        const StepInput& b = back.steps[i];
        // ASSERT stops at the first differing step, so a decoder that loses its place reports one
        // step and not thousands.
        ASSERT_TRUE(same_bits(a.throttle, b.throttle) && same_bits(a.brake, b.brake) &&
                    same_bits(a.steer, b.steer) && same_bits(a.steer_intent, b.steer_intent) &&
                    a.handbrake == b.handbrake && a.respawn == b.respawn)
            << "step " << i << ": " << a.throttle << " " << b.throttle << " " << a.brake << " "
            << b.brake << " " << a.steer << " " << b.steer << " " << a.steer_intent << " "
            << b.steer_intent << " " << a.handbrake << b.handbrake << a.respawn << b.respawn;
    }
    ASSERT_EQ(back.ghost.size(), run.ghost.size());
    for (std::size_t i = 0; i < run.ghost.size(); ++i) {
        // The ghost is stored rounded, so positions are compared by distance and not for equality.
        EXPECT_LE(glm::length(back.ghost[i].position - run.ghost[i].position), 0.01f) << i;
        EXPECT_GT(
            std::fabs(glm::dot(glm::normalize(back.ghost[i].rotation), run.ghost[i].rotation)),
            0.99999f)
            << i;
    }
    // A minute of this driving (steering every step) fits in 20 KB with its ghost.
    EXPECT_LT(bytes.size(), 20u * 1024u) << bytes.size() << " bytes for 60 s";
    // Written again, the same bytes.
    EXPECT_EQ(write_run_file(back), bytes);
}

TEST(RunFile, DamagedFilesAreRefusedWithTheirReason) {
    // Each damaged file below starts from these bytes, so a case differs from a readable file in
    // one respect and the expected reason can be exact.
    const std::string good = write_run_file(sample_run());
    // Offsets into the header as docs/replay-format.md gives them.
    const std::size_t world_len = 16 + 4 + 4 + 1 + sample_run().game_version.size();
    // Skips the length byte and the six letters of "desert", which gives 67.
    const std::size_t family = world_len + 1 + 6;
    // Overwrites bytes in a copy and seals it again. Without the new seal the checksum would be
    // refused first and the check of the field itself would not be reached.
    auto with = [&](std::size_t at, std::initializer_list<unsigned char> bytes) {
        std::string b = good;
        std::size_t i = at;
        for (const unsigned char c : bytes)
            b[i++] = static_cast<char>(c);
        return resealed(b);
    };
    RunFile too_long = sample_run();
    // 90001 steps, one more than the limit, so that the case pins the exact boundary.
    too_long.steps.resize(30 * 60 * 50 + 1);
    RunFile bad_world = sample_run();
    // The writer takes the id as it is and seals the file, so it is the reader that has to refuse
    // it.
    bad_world.world_id = "../etc";
    const struct {
        const char* what;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"empty", "", "not a Siren Stunts replay (it does not start with SIRENRUN)"},
        {"another file", "PNG\r\n\x1a\n0000000000",
         "not a Siren Stunts replay (it does not start with SIRENRUN)"},
        {"truncated", good.substr(0, good.size() / 2),
         "truncated: " + std::to_string(good.size() / 2) + " of " + std::to_string(good.size()) +
             " bytes"},
        {"a header only", good.substr(0, 12), "truncated: 12 bytes, not even a header"},
        {"a flipped bit",
         [&] {
             // This copy is not sealed again: here the checksum is what must catch the change.
             std::string b = good;
             b[b.size() / 3] = static_cast<char>(b[b.size() / 3] ^ 0x10);
             return b;
         }(),
         "damaged: the checksum does not match"},
        {"bytes after the end", good + "x",
         "damaged: the length field says " + std::to_string(good.size()) + " bytes, the file has " +
             std::to_string(good.size() + 1)},
        {"a newer format", with(8, {3, 0, 0, 0}),
         "format version 3 is not one this game reads (1 to 2)"},
        {"format version 0", with(8, {0, 0, 0, 0}),
         "format version 0 is not one this game reads (1 to 2)"},
        {"a world id with a path in it", write_run_file(bad_world),
         "damaged: the world id is not 1 to 32 of a-z, 0-9, _ and -"},
        {"another family", with(family, {5}), "damaged: level family 5 (0 ramps, 1 bumps)"},
        {"a step rate of 0", with(20, {0, 0, 0, 0}), "damaged: step rate 0 (10 to 1000 a second)"},
        {"more steps than half an hour", write_run_file(too_long),
         "too long: 90001 steps (at most 90000, 30 minutes at 50 steps a second)"},
        {"a larger step count than its runs", resealed([&] {
             // The step count lies after the splits: 3 splits of 4 bytes after their count.
             std::string b = good;
             // Adds up the fields from the family byte to the splits and comes to 143 for this
             // sample.
             const std::size_t at = family + 1 + 2 + 8 + 2 + 16 + 16 + 4 + 1 + 12 + 2 + 12;
             // The count is stored low byte first. 3000 is 0x0BB8, so raising the first byte from
             // 0xB8 to 0xB9 gives 3001 without a carry.
             b[at] = static_cast<char>(b[at] + 1);
             return b;
         }()),
         "damaged: the input runs cover 3000 steps, the file says 3001"},
    };
    // The coded input: its length field lies after the step, run and ghost counts.
    const std::size_t coded_at = family + 1 + 2 + 8 + 2 + 16 + 16 + 4 + 1 + 12 + 2 + 12 + 12;
    // Puts the length together low byte first. The cast to unsigned char keeps a byte of 0x80 or
    // more from being sign-extended into the higher bits.
    auto coded_length = [&](const std::string& b) {
        std::uint32_t n = 0;
        for (int k = 0; k < 4; ++k)
            n |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[coded_at + k])) << (8 * k);
        return n;
    };
    // Takes its own copy of the bytes, writes the length in the same byte order and seals the
    // result, so the length may disagree with the data while the file as a whole still passes its
    // checksum.
    auto with_coded_length = [&](std::string b, std::uint32_t n) {
        for (int k = 0; k < 4; ++k)
            b[coded_at + static_cast<std::size_t>(k)] = static_cast<char>((n >> (8 * k)) & 0xFF);
        return resealed(b);
    };
    // The true length, from which the cases below cut or add bytes at the exact end of the coded
    // input.
    const std::uint32_t coded = coded_length(good);
    const struct {
        const char* what;
        std::string bytes;
        std::string error;
    } coded_cases[] = {
        {"a coded input cut short",
         with_coded_length(good.substr(0, coded_at + 4 + coded / 2) +
                               good.substr(coded_at + 4 + coded),
                           coded / 2),
         "damaged: the input ends early"},
        {"a coded input longer than the file", with_coded_length(good, 0x7FFFFFFF),
         "damaged: the coded input of 2147483647 bytes runs past the end"},
        {"a coded input with a byte more",
         with_coded_length(good.substr(0, coded_at + 4 + coded) + std::string(1, '\0') +
                               good.substr(coded_at + 4 + coded),
                           coded + 1),
         "damaged: the coded input does not end where its length says"},
        {"a coded input not starting with 0", with(coded_at + 4, {1}),
         "damaged: the coded input does not start as it must"},
        {"a coded length a byte short", with_coded_length(good, coded - 1),
         "damaged: the ghost track ends early"},
    };
    // The exact reason is compared and not just the refusal, so a file turned down by the wrong
    // check fails the test, as does a change in the wording.
    for (const auto& c : coded_cases) {
        const ReadResult r = read_run_file(c.bytes);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
    }
    for (const auto& c : cases) {
        const ReadResult r = read_run_file(c.bytes);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
    }
    // Larger than the limit: refused before anything is parsed.
    RunFileLimits small;
    // The sample is longer than 1000 bytes, so the same good file that reads under the default
    // limits is refused under these.
    small.max_bytes = 1000;
    EXPECT_EQ(read_run_file(good, small).error, "larger than 1000 bytes");
    EXPECT_TRUE(read_run_file(resealed(good)).ok()) << "the resealing itself changes nothing";
}

// Files players already have: a version 1 file written by an earlier game reads to the same run,
// verifies the same (its steps are the run's, bit for bit), and is written again in the current
// version, smaller.
TEST(RunFile, AVersionOneFileReadsAsBeforeAndIsWrittenAgainInTheCurrentVersion) {
    // The sample file is found from the source folder; without the variable the test must be
    // started in that folder. A wrong folder shows up as the empty read asserted below.
    const char* source = std::getenv("SIREN_SOURCE_DIR");
    const std::string old = read_bytes(std::filesystem::path(source ? source : ".") / "tests" /
                                       "replay" / "data" / "sample-v1.siren-run");
    ASSERT_FALSE(old.empty());
    const ReadResult r = read_run_file(old);
    ASSERT_TRUE(r.ok()) << r.error;
    const RunFile& back = *r.file;
    // The file read back remembers which version it came from.
    EXPECT_EQ(back.format_version, 1u);
    const RunFile run = sample_run();
    EXPECT_EQ(back.steps, run.steps);
    EXPECT_EQ(back.split_ms, run.split_ms);
    EXPECT_EQ(back.result.end_step, run.result.end_step);
    ASSERT_EQ(back.ghost.size(), run.ghost.size());
    for (std::size_t i = 0; i < run.ghost.size(); ++i)
        EXPECT_LE(glm::length(back.ghost[i].position - run.ghost[i].position), 0.01f) << i;
    // The old layout is still written byte for byte as it was.
    EXPECT_EQ(write_run_file(back, 1), old);
    // With no version given the writer uses the current one, whatever version the run was read
    // from.
    const std::string now = write_run_file(back);
    const ReadResult again = read_run_file(now);
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_EQ(again.file->format_version, kFormatVersion);
    EXPECT_EQ(again.file->steps, run.steps);
    // Going from version 1 to the current version and back gives the old bytes, so the newer
    // layout loses nothing that the old one holds, the rounded ghost included.
    EXPECT_EQ(write_run_file(*again.file, 1), old);
    EXPECT_LT(now.size(), old.size());
}

TEST(RunFile, PathsComeFromValidIdsOnly) {
    const std::filesystem::path data = "/data";
    // The level is padded to three digits, so 19 becomes 019 and 999 is the highest level that has
    // a path.
    EXPECT_EQ(best_run_path(data, "city", kFamilyRamps, 0),
              std::filesystem::path("/data/replays/city-ramps-000-best.siren-run"));
    EXPECT_EQ(last_run_path(data, "snow_2", kFamilyBumps, 19),
              std::filesystem::path("/data/replays/snow_2-bumps-019-last.siren-run"));
    // An empty path is the refusal. The list covers an empty id, a step out of the folder, a
    // capital, a slash, a space, a dot, letters outside ASCII and, last, 33 characters, one over
    // the limit.
    for (const char* id : {"", "../x", "City", "a/b", "a b", "x.y", "\xc3\xa9t\xc3\xa9",
                           "abcdefghijabcdefghijabcdefghijabc"})
        EXPECT_TRUE(best_run_path(data, id, kFamilyRamps, 0).empty()) << id;
    EXPECT_TRUE(best_run_path(data, "city", 2, 0).empty());
    EXPECT_TRUE(best_run_path(data, "city", kFamilyRamps, -1).empty());
    EXPECT_TRUE(best_run_path(data, "city", kFamilyRamps, 1000).empty());
}

TEST(ReplaysFolder, TheBestRunFollowsTheLevelsRuleAndTheLastIsAlwaysTheLast) {
    testkit::TempFolder dir("replays-best");
    struct Case {
        int family;
        std::uint32_t time_ms, hits;
        bool finished;
        bool becomes_best;
    };
    // Ramps: the lower time. Bumps: fewer hits, then the lower time. A finish beats no finish.
    const Case ramps[] = {{0, 50000, 0, true, true},
                          {0, 52000, 0, true, false},
                          {0, 48000, 3, true, true},
                          {0, 48000, 0, true, false},
                          {0, 47000, 0, false, false}};
    // 40000 loses to 50000 because it has 3 hits against 2, and 60000 wins with a single hit
    // although it is slower. At equal hits 59000 beats 60000, and its exact repeat changes
    // nothing.
    const Case bumps[] = {{1, 50000, 2, true, true},
                          {1, 40000, 3, true, false},
                          {1, 60000, 1, true, true},
                          {1, 59000, 1, true, true},
                          {1, 59000, 1, true, false}};
    // Both tables must have the same number of rows, since the list needs its pointers to be of
    // one type. They share a folder without mixing because the family is part of the file name.
    for (const auto* table : {&ramps, &bumps}) {
        for (const Case& c : *table) {
            RunFile run = sample_run(c.time_ms, c.hits, c.family);
            run.result.finished = c.finished;
            const SaveOutcome saved = save_run(dir.path(), run);
            ASSERT_TRUE(saved.ok) << saved.error;
            EXPECT_EQ(saved.best, c.becomes_best) << c.family << " " << c.time_ms << " " << c.hits;
            // Read back after every save, whether or not it was a best: the last run is replaced
            // each time, by an unfinished run too.
            const ReadResult last =
                read_run_file(read_bytes(last_run_path(dir.path(), "desert", c.family, 7)));
            ASSERT_TRUE(last.ok());
            EXPECT_EQ(last.file->result.time_ms, c.time_ms);
        }
    }
    std::string why;
    const auto best = load_best_run(dir.path(), "desert", kFamilyBumps, 7, why);
    ASSERT_TRUE(best) << why;
    EXPECT_EQ(best->result.time_ms, 59000u);
    EXPECT_EQ(best->result.hits, 1u);
    // A best run of another version of the level file is not this level's best.
    EXPECT_FALSE(load_best_run(dir.path(), "desert", kFamilyBumps, 7, why, 42));
    EXPECT_EQ(why, best_run_path(dir.path(), "desert", kFamilyBumps, 7).string() +
                       ": recorded on another version of the level file");
    // ... and a run of that other version takes its place as the best.
    RunFile other = sample_run(99000, 4, kFamilyBumps);
    // This run is slower and has more hits than the stored best of 59000 with one hit, so it can
    // win only because the level hash differs.
    other.level_hash = 42;
    EXPECT_TRUE(save_run(dir.path(), other).best);
}

TEST(ReplaysFolder, OldLastRunsGoBeyondTheCapAndBestRunsStay) {
    testkit::TempFolder dir("replays-cap");
    // Six more than the folder keeps. The ages below are 100 - i hours in an unsigned type, so the
    // number of levels has to stay at or below 100 for every file to be dated in the past.
    const std::size_t levels = kMaxLastRuns + 6;
    for (std::size_t i = 0; i < levels; ++i) {
        RunFile run = sample_run();
        // Short runs keep the many saves quick; end_step has to be brought down with the steps.
        run.steps.resize(50);
        run.ghost.resize(10);
        run.result.end_step = 50;
        // A level of its own for each run makes each one the first and so the best of its level,
        // which is why the best files number as many as the levels.
        run.level = static_cast<int>(i);
        ASSERT_TRUE(save_run(dir.path(), run).ok);
        // Distinct modification times, oldest first.
        std::filesystem::last_write_time(last_run_path(dir.path(), run.world_id, 0, run.level),
                                         std::filesystem::file_time_type::clock::now() -
                                             std::chrono::hours(100 - i));
    }
    std::size_t last = 0, best = 0, other = 0;
    for (const auto& e : std::filesystem::directory_iterator(replays_folder(dir.path()))) {
        const std::string name = e.path().filename().string();
        if (name.ends_with("-last.siren-run"))
            ++last;
        else if (name.ends_with("-best.siren-run"))
            ++best;
        else
            ++other;
    }
    EXPECT_EQ(last, kMaxLastRuns);
    EXPECT_EQ(best, levels);
    EXPECT_EQ(other, 0u) << "no temporary file is left";
    // The newest last runs are the ones kept.
    EXPECT_TRUE(std::filesystem::exists(
        last_run_path(dir.path(), "desert", 0, static_cast<int>(levels - 1))));
    // Level 0 was given the oldest time, so it is among the first to go.
    EXPECT_FALSE(std::filesystem::exists(last_run_path(dir.path(), "desert", 0, 0)));
}

// A process writing runs is killed at random moments: every replay file left reads whole (the
// old one or the new one), never a part of one.
TEST(ReplaysFolder, AWriteKilledAtAnyMomentLeavesOnlyWholeFiles) {
    testkit::TempFolder dir("replays-kill");
    // The folder is shared by all rounds, so later rounds write over whatever the killed process
    // before them left behind.
    for (int round = 0; round < 12; ++round) {
        // The pipe lets the child say when its first save is done. A kill before that could leave
        // fewer than the two files counted below.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // The child stays in this loop until it is killed. It must not return, or it would go
            // on to run the rest of the tests as a second process.
            for (std::uint32_t i = 0;; ++i) {
                RunFile run = sample_run(40000 + (i % 7) * 100);
                // The length changes from save to save, 500 to 1700 steps, so a mix of an old and
                // a new file would not match its length or checksum.
                run.steps.resize(500 + (i % 5) * 300);
                run.ghost.resize(run.steps.size() / kStepsPerGhostSample);
                run.result.end_step = static_cast<std::uint32_t>(run.steps.size());
                (void)save_run(dir.path(), run);
                if (i == 0) {
                    // The first runs are whole on disk: the kill comes from here on.
                    const char c = 1;
                    (void)::write(ready[1], &c, 1);
                    ::close(ready[1]);
                }
            }
        }
        ::close(ready[1]);
        char c = 0;
        // The parent has closed its own writing end, so if the child dies before its first save
        // this read returns 0 and the test fails instead of waiting for ever.
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        // From 0.3 ms in the first round to 8 ms in the last, so that the kills fall at different
        // points of a save.
        std::this_thread::sleep_for(std::chrono::microseconds(300 + round * 700));
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure it is gone before the folder is read; the signal alone
        // does not.
        int status = 0;
        ::waitpid(child, &status, 0);
        int files = 0;
        for (const auto& e : std::filesystem::directory_iterator(replays_folder(dir.path()))) {
            if (e.path().extension() != ".siren-run") continue; // a temporary file, not a run
            ++files;
            const ReadResult r = read_run_file(read_bytes(e.path()));
            EXPECT_TRUE(r.ok()) << e.path() << ": " << r.error;
        }
        // World, family and level are the same in every run, so all saves go to the same two
        // names.
        EXPECT_EQ(files, 2) << "the level's best and last run";
    }
}

} // namespace
} // namespace siren::replay

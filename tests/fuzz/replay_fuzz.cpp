// Fuzz target: any bytes given as a replay file. Each input is read twice: as it is, and with its
// length field and checksum set right, so that the fields behind the checksum are reached too.
// Reading never misbehaves, and whatever is read is written back to a file that reads to the
// same run.
//
// Without libFuzzer (GCC), `replay_fuzz [--runs N] [--seed S]` is its own driver: it writes a
// few real-looking runs (in the current layout and the first) and feeds their byte-wise mutations
// (flips, cuts, copies, extreme values) and random bytes.

#include "platform/core/random.h"
#include "replay/replay.h"
#include "support/run_file_reseal.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace siren;
using namespace siren::replay;
using siren::testkit::resealed;

[[noreturn]] void fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "replay fuzz: %s (input of %zu bytes)\n", what, input.size());
    std::abort();
}

void check(std::string_view input) {
    const ReadResult r = read_run_file(input);
    if (r.ok() == !r.error.empty()) fail("a result is either a file or an error", input);
    if (!r.ok()) return;
    const RunFile& run = *r.file;
    if (!valid_world_id(run.world_id)) fail("a world id that names no file was accepted", input);
    if (run.result.end_step > run.steps.size()) fail("the end lies past the steps", input);
    const std::string again = write_run_file(run);
    const ReadResult back = read_run_file(again);
    if (!back.ok()) fail("a file read once does not read when written again", input);
    if (write_run_file(*back.file) != again) fail("writing is not stable", input);
    if (back.file->steps != run.steps) fail("the steps changed through a write", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    check(input);
    check(resealed(input));
    return 0;
}

#ifndef SIREN_LIBFUZZER_MAIN
namespace {

int seeds_made = 0;

std::string seed_file(Random& random) {
    RunFile run;
    run.game_version = "siren-stunts 0.1.0";
    run.world_id = random.value() < 0.5f ? "city" : "snow";
    run.family = random.range(0, 2);
    run.level = random.range(0, 20);
    run.level_hash = random.next_u64();
    run.obstacle_seed = static_cast<std::uint32_t>(random.next_u64());
    run.result = {.finished = true, .time_ms = 12345, .hits = 1, .end_step = 0};
    run.split_ms = {1000, 2000};
    const int steps = random.range(0, 400);
    float steer = 0.0f;
    for (int i = 0; i < steps; ++i) {
        StepInput s;
        steer = std::clamp(steer + random.range(-0.1f, 0.1f), -1.0f, 1.0f);
        s.steer = random.value() < 0.3f ? steer : 0.0f;
        s.steer_intent = s.steer;
        s.throttle = random.value() < 0.7f ? 1.0f : 0.0f;
        s.brake = random.value() < 0.1f ? random.value() : 0.0f;
        s.handbrake = random.value() < 0.05f;
        s.respawn = random.value() < 0.01f;
        const int repeat = random.range(1, 20);
        for (int k = 0; k < repeat; ++k)
            run.steps.push_back(s);
    }
    run.result.end_step = static_cast<std::uint32_t>(run.steps.size());
    for (std::size_t i = 0; i < run.steps.size(); i += kStepsPerGhostSample)
        run.ghost.push_back({Vec3{random.range(-500.0f, 500.0f), random.range(-10.0f, 50.0f),
                                  random.range(-500.0f, 500.0f)},
                             angle_axis(random.range(0.0f, 360.0f), Vec3{0.0f, 1.0f, 0.1f})});
    // Both layouts: files of the first version are still read.
    return write_run_file(run, seeds_made++ % 2 == 0 ? kFormatVersion : 1u);
}

std::string mutate(Random& random, std::string bytes) {
    const int edits = random.range(1, 6);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const auto at = static_cast<std::size_t>(random.range(0, static_cast<int>(bytes.size())));
        switch (random.range(0, 6)) {
        case 0: // a flipped bit
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << random.range(0, 8)));
            break;
        case 1: // cut short
            bytes.resize(at);
            break;
        case 2: // a byte set to an extreme
            bytes[at] = static_cast<char>(random.value() < 0.5f ? 0x00 : 0xFF);
            break;
        case 3: { // a span copied elsewhere
            const auto from =
                static_cast<std::size_t>(random.range(0, static_cast<int>(bytes.size())));
            const std::size_t n = std::min<std::size_t>(bytes.size() - from, 16);
            bytes.insert(at, bytes.substr(from, n));
            break;
        }
        case 4: // four bytes of a large number (a count, a length)
            for (std::size_t k = 0; k < 4 && at + k < bytes.size(); ++k)
                bytes[at + k] = static_cast<char>(k == 3 ? 0x7F : 0xFF);
            break;
        default: // bytes removed
            bytes.erase(at, static_cast<std::size_t>(random.range(1, 8)));
            break;
        }
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    long runs = 20000;
    std::uint64_t seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::atol(argv[i + 1]);
        if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
    }
    Random random(seed);
    std::vector<std::string> seeds;
    for (int i = 0; i < 8; ++i)
        seeds.push_back(seed_file(random));
    auto feed = [](const std::string& s) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    for (const std::string& s : seeds) {
        if (!read_run_file(s).ok()) fail("a written seed does not read", s);
        feed(s);
    }
    for (long i = 0; i < runs; ++i) {
        if (i % 10 == 9) {
            std::string noise(static_cast<std::size_t>(random.range(0, 300)), '\0');
            for (char& c : noise)
                c = static_cast<char>(random.range(0, 256));
            if (random.value() < 0.5f && noise.size() >= 8)
                std::memcpy(noise.data(), "SIRENRUN", 8);
            feed(noise);
            continue;
        }
        feed(mutate(random, seeds[static_cast<std::size_t>(i) % seeds.size()]));
    }
    std::printf("replay fuzz: %ld inputs, seed %llu: no fault\n", runs,
                static_cast<unsigned long long>(seed));
    return 0;
}
#endif

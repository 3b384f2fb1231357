// --verify-replay as a player or a friend runs it: a replay kept by a real run verifies (exit 0,
// its level, car and time printed), a damaged one or one of another level file or physics
// version is refused with its reason (exit 1), and the data folder named is never touched.

#include "game_process.h"
#include "support/run_file_reseal.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace siren {
namespace {

namespace fs = std::filesystem;
using testkit::run_game;

// Binary mode keeps every byte as stored, with no newline translation. A file that cannot be
// opened reads as an empty string, so a later search in it fails instead of crashing.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// bytes are out before the game is started on the file.
void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Maps each path relative to the folder to its full contents. Folders get a marker entry, so even
// a new empty folder makes two snapshots differ; file times are not compared.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        files[fs::relative(e.path(), dir).string()] =
            e.is_directory() ? std::string("<folder>") : read_bytes(e.path());
    return files;
}

// Ends every line with a newline, the last too, so a search can pin where a line stops.
std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines)
        all += l + "\n";
    return all;
}

TEST(VerifyReplay, AKeptRunVerifiesAndADamagedOneIsRefusedWithItsReason) {
    testkit::TempFolder dir("verify");
    ASSERT_EQ(
        run_game({"--headless", "--autoplay", "--seed", "1", "--data-dir", dir.path().string()}),
        0);
    const fs::path best = dir.path() / "replays" / "city-ramps-000-best.siren-run";
    ASSERT_TRUE(fs::exists(best));
    // The data folder is new and has seen one run, so that run is both the best and the last.
    EXPECT_EQ(read_bytes(best),
              read_bytes(dir.path() / "replays" / "city-ramps-000-last.siren-run"));

    const auto before = snapshot(dir.path());
    std::vector<std::string> out;
    // Kept beside the data folder, not in it, where it would show up in the second snapshot.
    const fs::path err = dir.path().parent_path() / (dir.path().filename().string() + ".err");
    EXPECT_EQ(run_game({"--headless", "--verify-replay", best.string(), "--data-dir",
                        dir.path().string()},
                       &out, err.string()),
              0)
        << joined(out) << read_bytes(err);
    const std::string text = joined(out);
    // The closing newline matters: without it "LEVEL 10" would match as well.
    EXPECT_NE(text.find("Level: city ramps LEVEL 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Car: car 1, wheels 0"), std::string::npos) << text;
    EXPECT_NE(text.find("Recorded: finished in "), std::string::npos) << text;
    EXPECT_NE(text.find("Verified: the recorded result is reproduced"), std::string::npos) << text;
    // Compared inside EXPECT_TRUE so that a failure does not print whole binary files.
    EXPECT_TRUE(snapshot(dir.path()) == before) << "verifying touched the data folder";

    // Refused files: each with its reason, exit 1, nothing printed as verified.
    const std::string good = read_bytes(best);
    // The byte at 24 (16 + 4 + 4) is the length of a string that follows it, so the offset moves
    // with that string: a length of 4 gives 25 + 4 + 8 = 37.
    const std::size_t hash_at =
        16 + 4 + 4 + 1 + static_cast<unsigned char>(good[24]) + 1 + 4 + 1 + 2;
    std::string other_level = good;
    other_level[hash_at] = static_cast<char>(other_level[hash_at] ^ 0x01);
    std::string other_physics = good;
    // Raises the version byte from 1 to 2, the number the expected reason names.
    other_physics[16] = static_cast<char>(other_physics[16] + 1);
    // The two header edits are resealed; otherwise the checksum would refuse them before their own
    // reason could be reached.
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } refused[] = {
        {"truncated.siren-run", good.substr(0, good.size() - 10), "truncated: "},
        {"flipped.siren-run",
         [&] {
             std::string b = good;
             // One flipped bit leaves the length right, so only the checksum can tell.
             b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x40);
             return b;
         }(),
         "damaged: the checksum does not match"},
        {"other-level.siren-run", testkit::resealed(other_level, testkit::ResealLength::Keep),
         "recorded on another version of the level file of city ramps LEVEL 1"},
        {"other-physics.siren-run", testkit::resealed(other_physics, testkit::ResealLength::Keep),
         "recorded with physics version 2; this game's is 1"},
        {"not-a-replay.siren-run", "hello", "not a Siren Stunts replay"},
    };
    for (const auto& r : refused) {
        const fs::path file = dir.path().parent_path() / (dir.path().filename().string() + r.name);
        write_bytes(file, r.bytes);
        // Drops the good run's "Verified" line, which the check below must not find.
        out.clear();
        EXPECT_EQ(run_game({"--headless", "--verify-replay", file.string()}, &out, err.string()), 1)
            << r.name;
        const std::string why = read_bytes(err);
        // The reason must follow the path directly, but may go on after the expected text.
        EXPECT_NE(why.find("siren-stunts: refused: " + file.string() + ": " + r.reason),
                  std::string::npos)
            << r.name << ": " << why;
        EXPECT_EQ(joined(out).find("Verified"), std::string::npos) << r.name;
        fs::remove(file);
    }
    // A missing file, and the flag without --headless (a usage fault: 2).
    EXPECT_EQ(run_game({"--headless", "--verify-replay", (dir.path() / "none.siren-run").string()},
                       nullptr, err.string()),
              1);
    EXPECT_NE(read_bytes(err).find("refused"), std::string::npos);
    // Uses the good replay, so the absent flag is the only cause for the exit code.
    EXPECT_EQ(run_game({"--verify-replay", best.string()}, nullptr, err.string()), 2);
    EXPECT_NE(read_bytes(err).find("--verify-replay needs --headless"), std::string::npos);
    fs::remove(err);
}

} // namespace
} // namespace siren

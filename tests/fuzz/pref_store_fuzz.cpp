// Hostile store files: a real store of the game, mutated (bytes flipped on random pages, the
// header's ids and sizes overwritten, the file cut short or grown), then read by prefs dump's
// reader and opened by the game. Neither may crash; the reader may not change the folder; an
// open that can write must leave a store that keeps a new value across a reopen, and a store
// it reads but may not write (a newer version) must be left as it was.
//
//   pref_store_fuzz [--runs N] [--seed S]

#include "platform/core/random.h"
#include "platform/prefs/pref_file.h"
#include "platform/prefs/pref_store.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace siren;

namespace {

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] = read_bytes(e.path());
    return files;
}

[[noreturn]] void fail(const std::string& what, int run) {
    std::fprintf(stderr, "pref store fuzz, run %d: %s\n", run, what.c_str());
    std::abort();
}

std::string mutate(std::string bytes, Random& random) {
    const int edits = random.range(1, 6);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        switch (random.range(0, 6)) {
        case 0: { // a byte anywhere
            bytes[static_cast<std::size_t>(random.range(0, static_cast<int>(bytes.size())))] =
                static_cast<char>(random.next_u64() & 0xff);
            break;
        }
        case 1: { // a run of bytes on one page
            const std::size_t page = static_cast<std::size_t>(random.range(
                                         0, static_cast<int>(bytes.size() / 4096) + 1)) *
                                     4096;
            for (int i = 0;
                 i < random.range(1, 64) && page + static_cast<std::size_t>(i) < bytes.size(); ++i)
                bytes[page + static_cast<std::size_t>(random.range(0, 4096)) % bytes.size()] =
                    static_cast<char>(random.next_u64() & 0xff);
            break;
        }
        case 2: { // a header field: page size, counters, schema cookie, user_version,
                  // application_id
            static constexpr int kFields[] = {16, 24, 28, 40, 44, 48, 56, 60, 68, 92, 96};
            const int at = kFields[random.range(0, 11)];
            if (static_cast<std::size_t>(at + 4) <= bytes.size())
                for (int i = 0; i < 4; ++i)
                    bytes[static_cast<std::size_t>(at + i)] =
                        static_cast<char>(random.next_u64() & 0xff);
            break;
        }
        case 3: // cut short
            bytes.resize(static_cast<std::size_t>(random.range(0, static_cast<int>(bytes.size()))));
            break;
        case 4: // grown with garbage
            for (int i = 0; i < random.range(1, 5000); ++i)
                bytes.push_back(static_cast<char>(random.next_u64() & 0xff));
            break;
        default: // a newer schema version, the rest intact
            if (bytes.size() >= 64) bytes[63] = static_cast<char>(random.range(2, 9));
            break;
        }
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 300;
    std::uint64_t seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--runs")
            runs = std::atoi(argv[i + 1]);
        else if (flag == "--seed")
            seed = std::strtoull(argv[i + 1], nullptr, 10);
    }
    const fs::path root =
        fs::temp_directory_path() / ("siren-store-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "seed");
    Log quiet(16);
    {
        PrefStore store = PrefStore::open(root / "seed", quiet);
        for (int i = 0; i < 60; ++i) {
            store.set_int("int_" + std::to_string(i), i * 1000 - 7);
            store.set_float("float_" + std::to_string(i), static_cast<float>(i) / 3.0f);
            store.set_string("string_" + std::to_string(i),
                             std::string(static_cast<std::size_t>(i * 7), 'a' + i % 26));
        }
    } // closing checkpoints everything into the main file
    const std::string seed_bytes = read_bytes(root / "seed" / "prefs.sqlite3");
    Random random(seed);
    int writable = 0, read_only = 0, unreadable = 0;
    for (int run = 0; run < runs; ++run) {
        const fs::path dir = root / ("run" + std::to_string(run));
        fs::create_directories(dir);
        write_bytes(dir / "prefs.sqlite3", mutate(seed_bytes, random));

        const auto before = snapshot(dir);
        std::vector<PrefEntry> rows;
        std::string error;
        const bool readable = PrefFile::read_only(dir / "prefs.sqlite3", quiet, rows, error);
        if (snapshot(dir) != before) fail("the read-only reader changed the folder", run);
        if (!readable) ++unreadable;

        bool wrote = false;
        {
            quiet.clear();
            PrefStore store = PrefStore::open(dir, quiet);
            store.set_int("fuzz_check", run);
            const bool saved = store.save();
            if (store.status() == PrefOpenStatus::ReadOnly) {
                ++read_only;
                if (saved) fail("a store of a newer version was written", run);
            } else if (store.is_persistent()) {
                ++writable;
                if (!saved) fail("a writable store did not save", run);
                wrote = true;
            }
        }
        if (!wrote) {
            // Files that were there stay as they were; SQLite may have left an empty -wal and
            // its -shm index beside a file it could not use.
            std::string what;
            const auto after = snapshot(dir);
            for (const auto& [name, bytes] : before)
                if (!after.count(name) || after.at(name) != bytes) what += " " + name;
            for (const auto& [name, bytes] : after)
                if (!before.count(name) && !(name == "prefs.sqlite3-wal" && bytes.empty()) &&
                    name != "prefs.sqlite3-shm")
                    what += " " + name;
            if (!what.empty()) {
                for (const auto& line : quiet.entries())
                    what += "\n  " + line.text;
                fail("a store that was not opened for writing changed:" + what, run);
            }
        }
        if (wrote) {
            PrefStore again = PrefStore::open(dir, quiet);
            if (again.status() != PrefOpenStatus::Opened || again.get_int("fuzz_check") != run)
                fail("a saved value did not survive the reopen", run);
        }
        quiet.clear();
        fs::remove_all(dir);
    }
    fs::remove_all(root);
    std::printf("pref store fuzz: %d hostile files: %d opened for writing, %d read only, %d "
                "refused by the reader\n",
                runs, writable, read_only, unreadable);
    return 0;
}

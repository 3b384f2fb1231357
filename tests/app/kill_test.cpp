// The whole game killed with SIGKILL, again and again: headless autoplay through several levels
// on fresh and reused data folders, killed at random moments and right after each line it
// prints. After every kill the store must pass SQLite's integrity check and hold everything the
// game had printed: the money of every "money M" line, the unlock and the stars of every
// finished level; and no level may have been paid twice.

#include "app/game_process.h"
#include "platform/core/random.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

namespace siren {
namespace {

// "w<worker><kind><n>", appended piece by piece: GCC 12 warns (-Wrestrict) on a literal
// prepended to a temporary string.
std::string folder_name(int worker, const char* kind, int n) {
    std::string name(1, 'w');
    name += std::to_string(worker);
    name += kind;
    name += std::to_string(n);
    return name;
}

namespace fs = std::filesystem;
using testkit::GameProcess;
using Clock = std::chrono::steady_clock;

// Levels per run and kills: under AddressSanitizer the game runs some twenty times slower, so
// the runs are shorter there and the optimised suite makes the 320 kills while this one makes a
// sample of them (after lines and at random alike); the checks stay the same.
#ifdef __SANITIZE_ADDRESS__
constexpr int kLevels = 2;
constexpr int kDefaultKills = 64;
#else
constexpr int kLevels = 4;
constexpr int kDefaultKills = 320;
#endif
constexpr int kStartingMoney = 5000;
constexpr int kReward = 1000;

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// What the game printed about the saved state.
struct Reported {
    int money = -1;           ///< the last "money M" printed
    std::map<int, int> stars; ///< finished level (1-based) -> stars printed
    int finishes = 0;         ///< "Level N finished" lines
};

int number_after(const std::string& line, const std::string& marker) {
    const std::size_t at = line.find(marker);
    if (at == std::string::npos) return -1;
    int value = -1;
    const char* begin = line.data() + at + marker.size();
    std::from_chars(begin, line.data() + line.size(), value);
    return value;
}

void take(const std::string& line, Reported& r) {
    if (const int m = number_after(line, "money "); m >= 0) r.money = std::max(r.money, m);
    if (line.rfind("Level ", 0) == 0 && line.find(" finished in ") != std::string::npos) {
        const int level = number_after(line, "Level ");
        const int stars = number_after(line, "s: ");
        r.stars[level] = std::max(r.stars[level], stars);
        ++r.finishes;
    }
}

struct StoreView {
    std::string integrity;
    std::map<std::string, long long> ints;
};

StoreView read_store(const fs::path& db_path) {
    StoreView view;
    if (!fs::exists(db_path)) {
        view.integrity = "missing";
        return view;
    }
    sqlite3* db = nullptr;
    // Opened as the game would open it: a WAL left by the kill is recovered.
    if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        view.integrity = std::string("cannot open: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return view;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            view.integrity += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    // A store killed before its table was created is an empty file: nothing was reported yet.
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs WHERE type = 0", -1, &st, nullptr) ==
        SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            view.ints[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
                sqlite3_column_int64(st, 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return view;
}

struct Folder {
    fs::path path;
    Reported reported; ///< over every run on this folder
    int runs = 0;
};

struct Tally {
    std::atomic<int> kills{0};
    std::atomic<int> line_kills{0};
    std::atomic<int> reports_checked{0};
    std::atomic<int> folders{0};
    std::atomic<bool> failed{false};
    std::mutex failures_mutex;
    std::vector<std::string> failures;

    void fail(std::string what) {
        failed = true;
        std::lock_guard<std::mutex> lock(failures_mutex);
        if (failures.size() < 20) failures.push_back(std::move(what));
    }
};

std::vector<std::string> game_args(const Folder& f, std::uint64_t seed) {
    return {"--headless", "--autoplay",         "--levels",   std::to_string(kLevels),
            "--seed",     std::to_string(seed), "--data-dir", f.path.string()};
}

// Checks the folder's store against everything printed on it so far.
void check(Folder& f, Tally& tally, const std::string& what) {
    const StoreView store = read_store(f.path / "prefs.sqlite3");
    const bool reported_anything = f.reported.money >= 0 || !f.reported.stars.empty();
    if (store.integrity == "missing" && !reported_anything) return;
    if (store.integrity != "ok") {
        tally.fail(what + ": integrity check says '" + store.integrity + "'");
        return;
    }
    auto get = [&](const std::string& key) {
        const auto it = store.ints.find(key);
        return it == store.ints.end() ? -1LL : it->second;
    };
    if (f.reported.money >= 0) {
        tally.reports_checked++;
        if (get("money") < f.reported.money)
            tally.fail(what + ": money " + std::to_string(get("money")) + " after " +
                       std::to_string(f.reported.money) + " was printed");
    }
    for (const auto& [level, stars] : f.reported.stars) {
        tally.reports_checked++;
        if (get("0_level_locked_" + std::to_string(level)) != 1)
            tally.fail(what + ": level " + std::to_string(level + 1) + " locked after level " +
                       std::to_string(level) + " was printed as finished");
        if (get("city_level_stars_" + std::to_string(level - 1)) < stars)
            tally.fail(what + ": level " + std::to_string(level) + " has fewer than the " +
                       std::to_string(stars) + " stars printed");
    }
    // A run may be killed between a finish's commit and its line, never more than once.
    const long long most =
        kStartingMoney + static_cast<long long>(kReward) * (f.reported.finishes + f.runs);
    if (get("money") > most)
        tally.fail(what + ": money " + std::to_string(get("money")) + " is more than " +
                   std::to_string(most) + ": a level was paid twice");
}

// One run on `f`, killed after `kill_after_line` lines of output (when >= 0) or after
// `kill_after` of real time. Every line that reached the pipe, before or after the kill signal,
// counts as printed.
void run_and_kill(Folder& f, std::uint64_t seed, int kill_after_line, Clock::duration kill_after,
                  Tally& tally) {
    GameProcess game(game_args(f, seed));
    if (!game.started()) {
        tally.fail("cannot start " + std::string(testkit::game_executable()));
        return;
    }
    ++f.runs;
    const auto started = Clock::now();
    const auto deadline =
        kill_after_line >= 0 ? started + std::chrono::minutes(2) : started + kill_after;
    int lines = 0;
    bool killed = false;
    while (auto line = game.next_line(deadline)) {
        take(*line, f.reported);
        if (kill_after_line >= 0 && ++lines > kill_after_line) {
            game.kill_now();
            killed = true;
            break;
        }
    }
    if (!killed) game.kill_now();
    for (const std::string& line : game.rest())
        take(line, f.reported);
    const int code = game.exit_code();
    if (code == -SIGKILL) {
        tally.kills++;
        if (kill_after_line >= 0) tally.line_kills++;
    } else if (code != 0) {
        tally.fail("run ended with exit code " + std::to_string(code));
    }
    check(f, tally,
          f.path.filename().string() + " run " + std::to_string(f.runs) +
              (kill_after_line >= 0 ? " killed after line " + std::to_string(kill_after_line + 1)
                                    : " killed at a random moment"));
}

TEST(GameKill, NothingPrintedIsLostAndNothingIsPaidTwice) {
    const int wanted_kills = env_int("SIREN_KILLS", kDefaultKills);
    const int workers = std::max(1, env_int("SIREN_KILL_WORKERS", 3));
    const fs::path root = fs::temp_directory_path() / ("siren-kill-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);

    // A whole run first: how many lines and how long, so kills cover all of it.
    Folder probe{root / "probe", {}, 0};
    std::vector<std::string> probe_lines;
    const auto t0 = Clock::now();
    ASSERT_EQ(testkit::run_game(game_args(probe, 1), &probe_lines), 0);
    const auto run_time = Clock::now() - t0;
    for (const auto& line : probe_lines)
        take(line, probe.reported);
    ASSERT_EQ(probe.reported.finishes, kLevels) << "the autoplay must finish every level";
    ++probe.runs;
    Tally tally;
    check(probe, tally, "the whole run");
    const int line_count = static_cast<int>(probe_lines.size());

    const auto started = Clock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            Random random(1000 + static_cast<std::uint64_t>(w));
            std::vector<Folder> reused;
            for (int i = 0; i < 4; ++i)
                reused.push_back({root / folder_name(w, "-reused-", i), {}, 0});
            tally.folders += static_cast<int>(reused.size());
            const int share = wanted_kills / workers + (w < wanted_kills % workers ? 1 : 0);
            int fresh = 0;
            for (int trial = 0; !tally.failed && trial < share * 2; ++trial) {
                if (tally.kills >= wanted_kills) break;
                // Every kill after a line goes to the next line in turn, so each line of the
                // output is killed after; the others land anywhere in the run.
                const bool after_line = trial % 2 == 0;
                const int target = (trial / 2 + w) % line_count;
                const auto delay = std::chrono::duration_cast<Clock::duration>(
                    run_time * (static_cast<double>(random.next_u64() % 1000) / 1000.0));
                if (trial % 8 == 7) {
                    Folder f{root / folder_name(w, "-fresh-", fresh++), {}, 0};
                    tally.folders++;
                    run_and_kill(f, random.next_u64() % 1000, after_line ? target : -1, delay,
                                 tally);
                    fs::remove_all(f.path);
                } else {
                    Folder& f = reused[static_cast<std::size_t>(trial) % reused.size()];
                    run_and_kill(f, random.next_u64() % 1000, after_line ? target : -1, delay,
                                 tally);
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf(
        "kill test: %d SIGKILLs (%d right after a printed line), %d folders, %d reports checked, "
        "%.1f s with %d workers; one whole run prints %d lines in %.2f s\n",
        tally.kills.load(), tally.line_kills.load(), tally.folders.load(),
        tally.reports_checked.load(), seconds, workers, line_count,
        std::chrono::duration<double>(run_time).count());
    for (const auto& f : tally.failures)
        ADD_FAILURE() << f;
    EXPECT_GE(tally.kills.load(), wanted_kills);
    fs::remove_all(root);
}

} // namespace
} // namespace siren

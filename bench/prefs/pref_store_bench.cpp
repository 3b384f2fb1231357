// Preference store costs: the per-frame read of "money" (against a prepared SQLite SELECT of the
// same key, what a read would cost if it went to disk), heap allocations per read, and commits
// of one and of 50 changed keys with WAL + synchronous=FULL. The database goes to
// $SIREN_BENCH_DIR, else the system temporary folder: use a folder on the disk the game uses.

#include "allocation_counter.h"
#include "platform/prefs/pref_store.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path bench_folder(const char* name) {
    const char* base = std::getenv("SIREN_BENCH_DIR");
    fs::path folder = (base && *base ? fs::path(base) : fs::temp_directory_path()) /
                      ("siren-prefs-bench-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(folder);
    return folder;
}

// About as many keys as the game keeps: career, cars, settings.
void fill_like_the_game(siren::PrefStore& store) {
    for (int t = 0; t < 2; ++t)
        for (int l = 0; l < 60; ++l)
            store.set_int(std::to_string(t) + "_level_locked_" + std::to_string(l), 1);
    for (int c = 0; c < 10; ++c) {
        const std::string n = std::to_string(c);
        store.set_int("is_car_bought_" + n, c == 0);
        store.set_float("front_suspension_" + n, 0.2f);
        store.set_float("rear_suspension_" + n, 0.2f);
        store.set_string("car_color_" + n, "AAAAgD8AAIA/AACAPwAAgD8=");
    }
    store.set_int("money", 12345);
}

void BM_GetIntExisting(benchmark::State& state) {
    siren::Log log;
    siren::PrefStore store(log);
    fill_like_the_game(store);
    const long before = siren::bench::heap_allocations();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.get_int("money"));
    state.counters["allocs_per_read"] =
        benchmark::Counter(static_cast<double>(siren::bench::heap_allocations() - before),
                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GetIntExisting);

void BM_GetIntMissing(benchmark::State& state) {
    siren::Log log;
    siren::PrefStore store(log);
    fill_like_the_game(store);
    const long before = siren::bench::heap_allocations();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.get_int("city_map"));
    state.counters["allocs_per_read"] =
        benchmark::Counter(static_cast<double>(siren::bench::heap_allocations() - before),
                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GetIntMissing);

// Baseline: the same read as a prepared, bound SELECT on the database file.
void BM_SqliteSelectBaseline(benchmark::State& state) {
    const fs::path folder = bench_folder("select");
    fs::path path;
    {
        siren::Log log;
        siren::PrefStore store = siren::PrefStore::open(folder, log);
        fill_like_the_game(store);
        path = store.path();
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &select, nullptr);
    for (auto _ : state) {
        sqlite3_bind_text(select, 1, "money", 5, SQLITE_STATIC);
        if (sqlite3_step(select) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int(select, 0));
        sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    fs::remove_all(folder);
}
BENCHMARK(BM_SqliteSelectBaseline);

// The engine's end-of-frame call on a frame that changed nothing.
void BM_CommitIfDirtyUnchanged(benchmark::State& state) {
    const fs::path folder = bench_folder("clean");
    {
        siren::Log log;
        siren::PrefStore store = siren::PrefStore::open(folder, log);
        fill_like_the_game(store);
        store.save();
        for (auto _ : state)
            benchmark::DoNotOptimize(store.commit_if_dirty());
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_CommitIfDirtyUnchanged);

// Set N keys to new values and commit them (one durable transaction).
void BM_SetAndCommit(benchmark::State& state) {
    const fs::path folder = bench_folder("commit");
    const auto keys = static_cast<int>(state.range(0));
    {
        siren::Log log;
        siren::PrefStore store = siren::PrefStore::open(folder, log);
        fill_like_the_game(store);
        store.save();
        std::string names[50];
        for (int k = 0; k < keys; ++k)
            names[k] = k == 0 ? "money" : "gift_" + std::to_string(k);
        std::int32_t value = 0;
        for (auto _ : state) {
            ++value;
            for (int k = 0; k < keys; ++k)
                store.set_int(names[k], value);
            if (!store.commit_if_dirty()) state.SkipWithError("commit failed");
        }
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_SetAndCommit)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace

// The game killed in the middle of the flows that write more than one key at once: the gifts,
// the follow and rating rewards, the free-money and gift videos (a shown ad closes at once
// headless), buying a car and unlocking one
// by videos, paint and wheels, level finishes. Each flow is a script on a fresh data folder that
// prints the flow's keys after each step ("print-prefs", durable first). A whole run of it gives
// the states the flow passes through; then runs are killed (SIGKILL) at a random moment, at the
// Nth write to a file or at the Nth file sync (tests/app/kill_at_nth.cpp, preloaded), and the
// store is read as the next start reads it. It must hold one of the whole run's states (else a
// change was torn, or paid twice when only the money is ahead), never one before the last state
// printed (else a printed change was lost); and a restart must leave it as it is.
//
// SIREN_FLOW_KILLS sets the number of kills (a small sample by default; the figures in
// docs/architecture.md come from SIREN_FLOW_KILLS=980).

#include "app/game_process.h"
#include "platform/core/random.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace siren {
namespace {

namespace fs = std::filesystem;
using testkit::GameProcess;
using Clock = std::chrono::steady_clock;
using State = std::map<std::string, std::string>; // key -> value text, "-" when missing

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

struct Flow {
    std::string name;
    std::vector<std::string> keys;   // the keys its steps write
    std::vector<std::string> steps;  // script lines per step; "print-prefs" follows each
    std::vector<std::string> before; // script lines before the menu (set-up of the folder)
    std::vector<std::string> args;   // more command-line arguments
};

const std::string kGarage = "MenuCanvas/GarageScreen/";

std::vector<Flow> flows() {
    std::vector<Flow> all;
    {
        Flow f{"gifts", {"money", "gift_1", "gift_2", "gift_3", "gift_4"}, {}, {}, {}};
        f.steps.push_back("click MenuCanvas/TopBar/Gifts\n"
                          "click MenuCanvas/GiftsPanel/Panel/List/Gift1/Get\n");
        for (int i = 2; i < 4; ++i)
            f.steps.push_back("click MenuCanvas/GiftsPanel/Panel/List/Gift" + std::to_string(i) +
                              "/Get\n");
        f.steps.push_back("click MenuCanvas/GiftsPanel/Panel/List/Gift4/Get\n"
                          "frames 2\n");
        all.push_back(f);
    }
    {
        Flow f{"social", {"money", "show_facebook", "show_rating"}, {}, {}, {}};
        f.steps.push_back("click " + kGarage +
                          "FollowIcon\nclick MenuCanvas/FacebookPanel/Panel/Action\nwait 4.5\n");
        f.steps.push_back("click " + kGarage +
                          "RateIcon\nclick MenuCanvas/RatingPanel/Panel/Action\nwait 4.5\n");
        f.steps.push_back("click MenuCanvas/TopBar/Settings\n"
                          "click MenuCanvas/SettingsPanel/Panel/FreeMoney\n"
                          "click MenuCanvas/VideoPanel/Panel/Action\n");
        all.push_back(f);
    }
    {
        Flow f{"cars",
               {"money", "is_car_bought_1", "is_car_bought_2", "is_car_bought_3",
                "is_car_bought_with_rewarded3"},
               {},
               {"set-pref money int 120000\n"},
               {}};
        const std::string next = "click " + kGarage + "CarSelectionArrows/NextCar\n";
        f.steps.push_back(next + "click " + kGarage + "BuyCarPanel/Buy\n");
        f.steps.push_back(next + "click " + kGarage + "BuyCarPanel/Buy\n");
        // Five videos for car 3; the ads come back with the 60 s refresh.
        for (int i = 0; i < 5; ++i)
            f.steps.push_back(std::string(i == 0 ? next : "") + (i == 3 ? "wait 61\n" : "") +
                              "click " + kGarage + "BuyCarPanel/WatchVideo\nframes 2\n");
        all.push_back(f);
    }
    {
        Flow f{"tuning",
               {"car_color_0", "car_wheels_0", "front_camber_0", "front_suspension_0"},
               {},
               {},
               {}};
        const std::string tuning = "click " + kGarage + "TuningPanel/";
        f.steps.push_back("click " + kGarage + "CustomizeTabs/TuningTab\n" + tuning +
                          "FrontCamber/Track\nkey Right tap\nkey Right tap\nframes 2\n");
        f.steps.push_back(tuning + "FrontSuspension/Track\nframes 2\n");
        f.steps.push_back("click " + kGarage + "CustomizeTabs/PaintTab\nclick " + kGarage +
                          "PaintPanel/Paint2\n");
        f.steps.push_back("click " + kGarage + "PaintPanel/Paint5\n");
        f.steps.push_back("click " + kGarage + "CustomizeTabs/RimsTab\nclick " + kGarage +
                          "RimsPanel/Rim2\n");
        f.steps.push_back("click " + kGarage + "CustomizeTabs/PaintTab\nclick " + kGarage +
                          "PaintPanel/Paint7\n");
        all.push_back(f);
    }
    {
        // Off the track at the first bend, the continue offer let go, then SKIP (AD).
        Flow f{"skip",
               {"money", "0_level_locked_1", "current_selected_level0", "city_level_stars_0",
                "city_best_time_0_0"},
               {},
               {},
               {}};
        f.steps.push_back("click " + kGarage +
                          "Play\nclick MenuCanvas/LevelPanel/Ramps\nframes 2\n"
                          "click MenuCanvas/LevelPanel/LevelsGrid/#0\nframes 2\n");
        f.steps.push_back("wait 3\nkey Up down\nkey Right down\nwait 25\nkey Up up\n"
                          "key Right up\nexpect-active ControlsCanvas/FailScreen/LosePanel true\n"
                          "click ControlsCanvas/FailScreen/LosePanel/Skip\nframes 2\n");
        all.push_back(f);
    }
    {
        // The highway's score run: its payout (the top speed counts) at END RUN, twice.
        Flow f{"highway", {"money", "SelectedModeIndex", "SelectedPlayerCarIndex"}, {}, {}, {}};
        const std::string drive = "wait 4\nkey Up down\nwait 15\nkey Up up\n"
                                  "click InRaceUI/UiCanvas/EndRun\nframes 2\n";
        f.steps.push_back("click " + kGarage +
                          "Play\nclick MenuCanvas/LevelPanel/Highway\n"
                          "click MenuCanvas/HighwayPanel/Panel/OneWay\n");
        f.steps.push_back("click MenuCanvas/HighwayPanel/Panel/HighwaySUNNY\nframes 2\n");
        f.steps.push_back(drive);
        f.steps.push_back("click InRaceUI/EndScreen/DriveAgain\n" + drive);
        all.push_back(f);
    }
    {
        Flow f{"level",
               {"money", "0_level_locked_1", "0_level_locked_2", "city_level_stars_0",
                "city_level_stars_1", "current_selected_level0", "city_best_time_0_0",
                "city_best_time_0_1"},
               {},
               {},
               {"--autoplay", "--ad-fill", "0"}};
        f.steps.push_back("click " + kGarage +
                          "Play\nclick MenuCanvas/LevelPanel/Ramps\nframes 2\n"
                          "click MenuCanvas/LevelPanel/LevelsGrid/#0\nframes 2\n");
        f.steps.push_back("wait 40\nexpect-active ControlsCanvas/EndScreen true\n");
        f.steps.push_back("click ControlsCanvas/EndScreen/Next\nframes 2\n");
        f.steps.push_back("wait 45\nexpect-active ControlsCanvas/EndScreen true\n");
        all.push_back(f);
    }
    return all;
}

std::string script_of(const Flow& f) {
    std::string print = "print-prefs";
    for (const auto& k : f.keys)
        print += " " + k;
    print += "\n";
    std::string s;
    for (const auto& line : f.before)
        s += line;
    s += "set-pref GDPR int 1\nwait 3.5\nexpect-scene DemoGlobalMap\n" + print;
    for (const auto& step : f.steps)
        s += step + print;
    return s;
}

std::optional<State> parse_report(const std::string& line) {
    if (line.rfind("prefs ", 0) != 0) return std::nullopt;
    State s;
    std::istringstream words(line.substr(6));
    std::string word;
    while (words >> word) {
        const std::size_t eq = word.find('=');
        if (eq == std::string::npos) return std::nullopt;
        s[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return s;
}

// The store as the next start reads it (a WAL left by the kill is recovered), and whether it
// passed SQLite's integrity check.
State read_store(const fs::path& db_path, const std::vector<std::string>& keys,
                 std::string& integrity) {
    State s;
    for (const auto& k : keys)
        s[k] = "-";
    integrity = "ok";
    if (!fs::exists(db_path)) return s;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        integrity = std::string("cannot open: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return s;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    integrity.clear();
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            integrity += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (!s.count(key)) continue;
            const int type = sqlite3_column_int(st, 1);
            if (type == 0) {
                s[key] = std::to_string(sqlite3_column_int64(st, 2));
            } else if (type == 1) {
                char text[32];
                const auto r = std::to_chars(text, text + sizeof text,
                                             static_cast<float>(sqlite3_column_double(st, 2)));
                s[key] = std::string(text, r.ptr);
            } else {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
                s[key] = t ? t : "";
            }
        }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return s;
}

std::string show(const State& s) {
    std::string out;
    for (const auto& [k, v] : s)
        out += k + "=" + v + " ";
    return out;
}

struct Probe {
    std::vector<State> states; // every state the whole run printed, in order
    double seconds = 0;
    long writes = 0;
    long syncs = 0;
};

enum class Mode { Random, NthWrite, NthSync };
const char* mode_name(Mode m) {
    return m == Mode::Random ? "random moment" : m == Mode::NthWrite ? "Nth write" : "Nth sync";
}

struct FlowTally {
    std::atomic<int> kills{0}, torn{0}, lost{0}, paid_twice{0}, restarts{0};
    std::atomic<int> by_mode[3] = {};
};

struct Harness {
    fs::path root;
    std::vector<Flow> all = flows();
    std::vector<Probe> probes;
    std::vector<FlowTally> tallies = std::vector<FlowTally>(all.size());
    std::mutex failures_mutex;
    std::vector<std::string> failures;

    void fail(std::string what) {
        std::lock_guard<std::mutex> lock(failures_mutex);
        if (failures.size() < 30) failures.push_back(std::move(what));
    }

    std::vector<std::string> args(const Flow& f, const fs::path& script, const fs::path& dir) {
        // Ads answer at once: their latency counts real time, which a headless run hardly spends.
        std::vector<std::string> a = {"--headless",    "--seed",     "1",
                                      "--ad-latency",  "0",          "--script",
                                      script.string(), "--data-dir", dir.string()};
        a.insert(a.end(), f.args.begin(), f.args.end());
        return a;
    }

    static std::vector<std::string> preload(const std::vector<std::string>& more) {
        std::vector<std::string> env = {std::string("LD_PRELOAD=") + SIREN_KILL_AT_NTH,
                                        // The sanitizer runtime need not come first here.
                                        "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
        env.insert(env.end(), more.begin(), more.end());
        return env;
    }

    bool probe(std::size_t i) {
        const Flow& f = all[i];
        const fs::path dir = root / ("probe-" + f.name);
        const fs::path script = root / (f.name + ".siren");
        std::ofstream(script) << script_of(f);
        const fs::path err = root / ("probe-" + f.name + ".err");
        const auto t0 = Clock::now();
        GameProcess game(args(f, script, dir), err.string(), preload({"SIREN_KILL_COUNTS=1"}));
        Probe p;
        for (const std::string& line : game.rest())
            if (auto s = parse_report(line)) p.states.push_back(*s);
        const int code = game.exit_code();
        p.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        std::ifstream in(err);
        std::string line, all_err;
        while (std::getline(in, line)) {
            all_err += line + "\n";
            std::sscanf(line.c_str(), "kill_at_nth: writes %ld syncs %ld", &p.writes, &p.syncs);
        }
        if (code != 0 || p.states.size() != f.steps.size() + 1 || p.writes == 0 || p.syncs == 0) {
            fail(f.name + ": the whole run ended with " + std::to_string(code) + " after " +
                 std::to_string(p.states.size()) + " reports (" + std::to_string(p.writes) +
                 " writes, " + std::to_string(p.syncs) + " syncs): " + all_err);
            return false;
        }
        for (std::size_t s = 1; s < p.states.size(); ++s)
            if (p.states[s] == p.states[s - 1]) {
                fail(f.name + ": step " + std::to_string(s) +
                     " changed nothing: " + show(p.states[s]));
                return false;
            }
        probes[i] = std::move(p);
        return true;
    }

    // Where `s` lies in the whole run: the index of its state (0 is the fresh folder, 1 the
    // first state printed), or nullopt.
    static std::optional<std::size_t> place(const std::vector<State>& states, const State& s) {
        for (std::size_t i = 0; i < states.size(); ++i)
            if (states[i] == s) return i;
        return std::nullopt;
    }

    void trial(std::size_t flow, Mode mode, Random& random, int n) {
        const Flow& f = all[flow];
        const Probe& p = probes[flow];
        FlowTally& t = tallies[flow];
        std::vector<State> states;
        State fresh;
        for (const auto& k : f.keys)
            fresh[k] = "-";
        states.push_back(fresh);
        states.insert(states.end(), p.states.begin(), p.states.end());

        const fs::path dir = root / (f.name + "-" + std::to_string(n));
        const fs::path script = root / (f.name + ".siren");
        std::vector<std::string> env;
        if (mode == Mode::NthWrite)
            env.push_back("SIREN_KILL_AT_WRITE=" +
                          std::to_string(1 + random.next_u64() % static_cast<unsigned>(p.writes)));
        if (mode == Mode::NthSync)
            env.push_back("SIREN_KILL_AT_SYNC=" +
                          std::to_string(1 + random.next_u64() % static_cast<unsigned>(p.syncs)));
        const auto delay = std::chrono::duration<double>(
            p.seconds * static_cast<double>(random.next_u64() % 1000) / 1000.0);
        std::size_t reported = 0; // index in `states` of the last state printed
        {
            GameProcess game(args(f, script, dir), {}, preload(env));
            const auto deadline =
                Clock::now() +
                (mode == Mode::Random
                     ? std::chrono::duration_cast<Clock::duration>(delay)
                     : std::chrono::duration_cast<Clock::duration>(std::chrono::minutes(2)));
            auto take = [&](const std::string& line) {
                if (auto s = parse_report(line)) {
                    const auto at = place(states, *s);
                    if (!at)
                        fail(f.name + ": printed a state the whole run never printed: " + show(*s));
                    else
                        reported = std::max(reported, *at);
                }
            };
            while (auto line = game.next_line(deadline))
                take(*line);
            game.kill_now();
            for (const std::string& line : game.rest())
                take(line);
            const int code = game.exit_code();
            if (code != -SIGKILL) {
                // Killed too late (the run had ended) or not at all: not a kill.
                if (code != 0) fail(f.name + ": a run ended with " + std::to_string(code));
                fs::remove_all(dir);
                return;
            }
        }
        ++t.kills;
        ++t.by_mode[static_cast<int>(mode)];
        const std::string what =
            f.name + " killed at a " + mode_name(mode) + " (trial " + std::to_string(n) + ")";
        std::string integrity;
        const State stored = read_store(dir / "prefs.sqlite3", f.keys, integrity);
        if (integrity != "ok") fail(what + ": integrity check says '" + integrity + "'");
        const auto at = place(states, stored);
        if (!at) {
            // The same marks as a state of the run with more money: a payment made twice.
            bool more_money = false;
            for (const State& s : states) {
                State without = s, stored_without = stored;
                without.erase("money");
                stored_without.erase("money");
                if (without == stored_without && stored.count("money") && s.at("money") != "-" &&
                    stored.at("money") != "-" &&
                    std::stoll(stored.at("money")) > std::stoll(s.at("money")))
                    more_money = true;
            }
            if (more_money)
                ++t.paid_twice;
            else
                ++t.torn;
            fail(what + (more_money ? ": paid twice: " : ": torn: ") + show(stored));
        } else if (*at < reported) {
            ++t.lost;
            fail(what + ": lost what was printed: " + show(states[reported]) + " but stored " +
                 show(stored));
        }
        // The next start reads the same state and leaves it alone.
        std::string ignored;
        if (testkit::run_game({"--headless", "--seconds", "4", "--data-dir", dir.string()}) != 0)
            fail(what + ": the restart failed");
        const State again = read_store(dir / "prefs.sqlite3", f.keys, ignored);
        ++t.restarts;
        const bool first_run_done = at && *at >= 1;
        if (first_run_done && again != stored)
            fail(what + ": the restart changed " + show(stored) + "into " + show(again));
        fs::remove_all(dir);
    }
};

TEST(FlowKill, EveryKillLeavesAWholeStateOfTheFlowAndKeepsWhatWasPrinted) {
    const int wanted = env_int("SIREN_FLOW_KILLS", 15);
    const int workers = std::max(1, env_int("SIREN_KILL_WORKERS", 3));
    Harness h;
    h.root = fs::temp_directory_path() / ("siren-flow-kill-" + std::to_string(::getpid()));
    fs::remove_all(h.root);
    fs::create_directories(h.root);
    h.probes.resize(h.all.size());
    for (std::size_t i = 0; i < h.all.size(); ++i)
        ASSERT_TRUE(h.probe(i)) << h.failures.back();

    std::atomic<int> next{0};
    std::atomic<int> kills{0};
    const auto started = Clock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            Random random(7000 + static_cast<std::uint64_t>(w));
            for (;;) {
                int total = 0;
                for (const auto& t : h.tallies)
                    total += t.kills;
                const int n = next++;
                if (total >= wanted || n >= wanted * 3) break;
                const std::size_t flow = static_cast<std::size_t>(n) % h.all.size();
                const Mode mode = static_cast<Mode>((n / static_cast<int>(h.all.size())) % 3);
                h.trial(flow, mode, random, n);
            }
        });
    for (auto& t : threads)
        t.join();
    for (const auto& t : h.tallies)
        kills += t.kills;
    std::printf("flow kill test: %d SIGKILLs in %.1f s with %d workers\n", kills.load(),
                std::chrono::duration<double>(Clock::now() - started).count(), workers);
    for (std::size_t i = 0; i < h.all.size(); ++i) {
        const FlowTally& t = h.tallies[i];
        std::printf("  %-7s %4d kills (%d random, %d Nth write, %d Nth sync; whole run %.2f s, %ld "
                    "writes, %ld syncs): %d torn, %d lost, %d paid twice, %d restarts checked\n",
                    h.all[i].name.c_str(), t.kills.load(), t.by_mode[0].load(), t.by_mode[1].load(),
                    t.by_mode[2].load(), h.probes[i].seconds, h.probes[i].writes, h.probes[i].syncs,
                    t.torn.load(), t.lost.load(), t.paid_twice.load(), t.restarts.load());
    }
    for (const auto& f : h.failures)
        ADD_FAILURE() << f;
    EXPECT_GE(kills.load(), wanted);
    fs::remove_all(h.root);
}

} // namespace
} // namespace siren

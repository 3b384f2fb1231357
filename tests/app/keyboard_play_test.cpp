// Every shipped level played the way a player at a keyboard plays it, by two pilots. The
// keyboard pilot presses the arrow keys only, ten decisions a second, each a reaction time late,
// and sees the road 60 m ahead: within each world and family LEVEL 1 to LEVEL 5 are finished at
// the first try, every level within three tries, and each level takes longer (or more tries)
// than the one before. The newcomer pilot (KeyboardPilotSettings::newcomer) reacts in 0.45 s,
// decides five times a second, holds a key 0.1 s or more, sees 35 m ahead, misjudges bends and
// overshoots corrections: LEVEL 1 to LEVEL 5 within three tries, every level within five, and
// a difficulty that rises block by block of five levels (Curve::Blocks says how). The table of
// each case is printed and written beside the test (keyboard_play_<case>.txt,
// newcomer_play_<case>.txt), which the test script prints at the end of the suite.

#include "game_fixture.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "progress/career_manager.h"
#include "race/car_damage.h"
#include "race/end_level_script.h"
#include "race/rewarded_ads.h"
#include "race/start_semaphore.h"
#include "vehicle/keyboard_pilot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace siren {
namespace {

using testkit::HeadlessGame;

// How a try ended. A fall is the fail screen opened by a fall (PlayerReposition), a wreck the
// fourth hurdle hit of a bump level; stuck is a car at a standstill for kStuckSeconds (against
// a wall, or spun), out of time a car still going at three times the par.
enum class TryEnd { Finished, Fell, Wrecked, Stuck, OutOfTime };

const char* describe(TryEnd e) {
    switch (e) {
    case TryEnd::Finished:
        return "finished";
    case TryEnd::Fell:
        return "fell";
    case TryEnd::Wrecked:
        return "wrecked";
    case TryEnd::Stuck:
        return "stuck";
    case TryEnd::OutOfTime:
        return "out of time";
    }
    return "?";
}

struct Try {
    TryEnd end = TryEnd::OutOfTime;
    float seconds = 0.0f; ///< driven, from the start to the end of the try
    float race_time = 0.0f;
    int stars = 0;
    float progress = 0.0f; ///< m along the driving line where the try ended
};

struct LevelResult {
    std::string file;
    float par = 0.0f;
    std::vector<Try> tries; ///< up to the first finished one
    bool finished() const { return !tries.empty() && tries.back().end == TryEnd::Finished; }
    float driven() const {
        float s = 0.0f;
        for (const Try& t : tries)
            s += t.seconds;
        return s;
    }
};

constexpr int kMaxTries = 3;
constexpr float kStuckSeconds = 5.0f; // at a standstill this long, a player restarts

// One try from the level's start (a fresh load, as the lose panel's restart gives). With
// `record`, the keys pressed are recorded into it; with `replay`, no pilot drives: the recorded
// keys are played back instead.
Try play_once(int world, int type, const LevelData& level, std::uint32_t seed,
              KeyTimeline* record = nullptr, const KeyTimeline* replay = nullptr,
              const KeyboardPilotSettings& settings = {}) {
    HeadlessGame game("keyboard-play", /*autopilot=*/false);
    game.load_level(world, type, level.index);
    game.engine().step(1.0f / 60.0f);

    auto& pilot = game.engine().create_object("KeyboardPilot").add<KeyboardPilot>();
    for (const DrivingPoint& p : level.driving_line)
        pilot.line.push_back({p.position, p.speed_kmh});
    pilot.seed = seed;
    pilot.settings = settings;
    pilot.start_seconds = StartSemaphore::kControlsSeconds;
    Input& input = game.engine().service<Input>();
    if (replay) {
        pilot.driving = false;
        input.play(*replay);
    }
    if (record) input.start_recording();

    Try run;
    const double start =
        game.engine().time().time + static_cast<double>(StartSemaphore::kControlsSeconds);
    const double end = start + static_cast<double>(level.par_time) * 3.0 + 10.0;
    double still_since = -1.0;
    const char* trace_env = std::getenv("SIREN_KEYBOARD_TRACE");
    const int trace = trace_env ? std::atoi(trace_env) : 0;
    int frames = 0;
    while (game.engine().time().time < end) {
        game.engine().step(1.0f / 60.0f);
        const double now = game.engine().time().time;
        if (game.active("ControlsCanvas/EndScreen")) {
            run.end = TryEnd::Finished;
            break;
        }
        if (auto* fail = game.engine().find_object_of_type<RewardedAds>();
            fail && fail->game_object().active_in_hierarchy()) {
            const CarDamage* damage = CarDamage::instance.get();
            run.end = damage && damage->DamageCount >= 4 ? TryEnd::Wrecked : TryEnd::Fell;
            break;
        }
        const CarController* car = game.engine().service<CarSceneManager>().active_car();
        if (trace > 1 && car && ++frames % 6 == 0) {
            const Vec3 p = car->transform().position();
            std::printf(
                "    t %.1f at %.0f m (%.1f %.1f %.1f) %.0f km/h want %.0f err %.1f keys %c%c%d\n",
                now - start, static_cast<double>(pilot.progress()), static_cast<double>(p.x),
                static_cast<double>(p.y), static_cast<double>(p.z),
                static_cast<double>(car->speed_kmh()), static_cast<double>(pilot.wanted_kmh()),
                static_cast<double>(pilot.heading_error()), pilot.throttle() ? 'U' : '-',
                pilot.brake() ? 'D' : '-', pilot.steer());
        }
        if (now > start + 2.0 && car && car->speed_kmh() < 2.0f) {
            if (still_since < 0.0) still_since = now;
            if (now - still_since > static_cast<double>(kStuckSeconds)) {
                run.end = TryEnd::Stuck;
                break;
            }
        } else {
            still_since = -1.0;
        }
    }
    if (record) *record = input.stop_recording();
    run.seconds = static_cast<float>(game.engine().time().time - start);
    run.progress = pilot.progress();
    if (std::getenv("SIREN_KEYBOARD_TRACE"))
        std::printf("  %s seed %u: %s at %.0f m of %.0f m\n", level.file_name.c_str(), seed,
                    describe(run.end), static_cast<double>(run.progress),
                    static_cast<double>(level.driving_line_length()));
    if (auto* els = game.engine().find_object_of_type<EndLevelScript>()) {
        run.race_time = els->race_time();
        run.stars = els->stars_earned();
    }
    return run;
}

LevelResult play_level(int world, int type, const LevelData& level,
                       const KeyboardPilotSettings& settings = {}, int max_tries = kMaxTries) {
    LevelResult r;
    r.file = level.file_name.substr(level.file_name.find_last_of('/') + 1);
    r.par = level.par_time;
    // SIREN_KEYBOARD_SEEDS=N seeds the tries from N + 1 on instead of 1 (to see how the tables
    // stand on other tries; the checks hold on the default seeds).
    const char* seeds = std::getenv("SIREN_KEYBOARD_SEEDS");
    const int first = seeds ? std::atoi(seeds) : 0;
    for (int k = 1; k <= max_tries && !r.finished(); ++k)
        r.tries.push_back(play_once(world, type, level, static_cast<std::uint32_t>(first + k),
                                    nullptr, nullptr, settings));
    return r;
}

// The pilot plays through the keys alone: its presses fall on its decisions (ten a second for
// the keyboard pilot, five for the newcomer, the first a reaction time after the start), each
// held at least its shortest tap, it uses the arrow keys only, and the recorded presses
// replayed without it drive the same run to the same finish time.
void expect_keys_on_decisions(const KeyboardPilotSettings& s) {
    HeadlessGame probe("keyboard-probe", false);
    const LevelData& level = probe.app->levels().world(0).bumps.at(2);
    KeyTimeline keys;
    const Try driven = play_once(0, 1, level, 1, &keys, nullptr, s);
    ASSERT_EQ(driven.end, TryEnd::Finished);
    ASSERT_FALSE(keys.events.empty());

    const std::uint32_t start_step =
        static_cast<std::uint32_t>(std::lround(StartSemaphore::kControlsSeconds / 0.02f));
    const std::uint32_t delay_steps =
        static_cast<std::uint32_t>(std::ceil(s.reaction_delay / 0.02f));
    const std::uint32_t decision_steps =
        static_cast<std::uint32_t>(std::lround(s.decision_interval / 0.02f));
    const std::uint32_t shortest = static_cast<std::uint32_t>(std::ceil(s.shortest_tap / 0.02f));
    int downs = 0;
    std::map<Key, std::uint32_t> pressed_at;
    for (const KeyEvent& e : keys.events) {
        EXPECT_TRUE(e.key == Key::Up || e.key == Key::Down || e.key == Key::Left ||
                    e.key == Key::Right)
            << key_name(e.key);
        if (!e.down) {
            // Released no sooner than the shortest tap (a bump level: never in the air).
            if (auto at = pressed_at.find(e.key); at != pressed_at.end()) {
                EXPECT_GE(e.step - at->second, shortest) << key_name(e.key) << " at " << e.step;
                pressed_at.erase(at);
            }
            continue;
        }
        ++downs;
        pressed_at[e.key] = e.step;
        ASSERT_GE(e.step, start_step + delay_steps) << "no key before the reaction time";
        // A key goes down at a decision (recorded before the physics step after it).
        EXPECT_EQ((e.step - 1 - start_step - delay_steps) % decision_steps, 0u)
            << key_name(e.key) << " at step " << e.step;
    }
    EXPECT_GT(downs, 10);

    const Try replayed = play_once(0, 1, level, 1, nullptr, &keys, s);
    ASSERT_EQ(replayed.end, TryEnd::Finished);
    EXPECT_FLOAT_EQ(replayed.race_time, driven.race_time);
}

TEST(KeyboardPilot, DrivesByArrowKeysOnItsDecisionsAndItsKeysAloneReplayTheRun) {
    expect_keys_on_decisions({});
}

TEST(KeyboardPilot, TheNewcomerDecidesFiveTimesASecondAndHoldsEachKeyATenthOrMore) {
    const KeyboardPilotSettings s = KeyboardPilotSettings::newcomer();
    EXPECT_FLOAT_EQ(s.decision_interval, 0.2f);
    EXPECT_FLOAT_EQ(s.reaction_delay, 0.45f);
    EXPECT_FLOAT_EQ(s.sight, 35.0f);
    expect_keys_on_decisions(s);
}

struct PlayCase {
    int world;
    int type;
};

std::string case_name(const PlayCase& c) {
    static const char* const kWorlds[] = {"City", "Desert", "Snow"};
    return std::string(kWorlds[c.world]) + (c.type == 0 ? "Ramps" : "Bumps");
}

// How the difficulty of a world's family must rise for a pilot.
enum class Curve {
    /// Each level takes longer (or more tries) than the one before: for a pilot that drives
    /// every level alike, the keyboard pilot.
    EveryLevel,
    /// The levels in blocks of five (LEVEL 1-5, 6-10, 11-15, 16-20), each block's effort the
    /// seconds driven to finish its five levels, the failed tries' seconds counted too (a
    /// retry costs the time driven up to the fall). The curve rises when, over the four
    /// blocks, the trend of that effort rises (its least-squares slope is above 0) and no later
    /// block takes less than LEVEL 1-5. This is the climb a player feels: the later levels
    /// cost more time at the wheel to get through, retries included. A single level, or a block
    /// after an unlucky one, may be quicker than the one before: a newcomer's tries differ.
    Blocks,
};

// One pilot's climb of a world's family: every level within `max_tries`, LEVEL 1 to LEVEL 5
// within `first_tries`, and a difficulty that rises by `curve`. Its table is printed and
// written beside the test as `<table>_<case>.txt`.
struct Climb {
    const char* pilot; ///< named in the table
    const char* table; ///< the table file's prefix
    KeyboardPilotSettings settings;
    int max_tries;
    int first_tries;
    Curve curve = Curve::EveryLevel;
};

void climb(const PlayCase& c, const Climb& who) {
    HeadlessGame probe("keyboard-probe", false);
    const WorldLevels& levels = probe.app->levels().world(c.world);
    const auto& list = c.type == 0 ? levels.ramps : levels.bumps;
    ASSERT_EQ(list.size(), 20u);
#ifdef SIREN_LEVEL_PLAY_SAMPLE
    // The sanitizer build: the first two levels of each world and family.
    const std::size_t count = 2;
#else
    const std::size_t count = list.size();
#endif
    // SIREN_KEYBOARD_LEVEL=N plays LEVEL N alone (to study one level; the checks then skip).
    const char* only = std::getenv("SIREN_KEYBOARD_LEVEL");
    if (only) {
        const int n = std::atoi(only);
        if (n >= 1 && n <= static_cast<int>(list.size()))
            play_level(c.world, c.type, list[n - 1], who.settings, who.max_tries);
        GTEST_SKIP() << "LEVEL " << n << " alone";
    }
    std::vector<LevelResult> results;
    for (std::size_t i = 0; i < count; ++i)
        results.push_back(play_level(c.world, c.type, list[i], who.settings, who.max_tries));

    std::ostringstream table;
    table << who.pilot << ", world " << c.world + 1 << ", " << (c.type == 0 ? "ramps" : "bumps")
          << "\n";
    char row[320];
    std::snprintf(row, sizeof row, "%-14s %6s %9s %9s %7s %6s  %s\n", "level", "tries", "time s",
                  "driven s", "par s", "stars", "tries ended");
    table << row;
    for (const LevelResult& r : results) {
        std::string ends;
        for (const Try& t : r.tries) {
            ends += std::string(ends.empty() ? "" : ", ") + describe(t.end);
            if (t.end != TryEnd::Finished)
                ends += " " + std::to_string(static_cast<int>(t.progress)) + " m";
        }
        std::snprintf(row, sizeof row, "%-14s %6zu %9.2f %9.2f %7.1f %6d  %s\n", r.file.c_str(),
                      r.tries.size(),
                      static_cast<double>(r.finished() ? r.tries.back().race_time : 0.0f),
                      static_cast<double>(r.driven()), static_cast<double>(r.par),
                      r.finished() ? r.tries.back().stars : 0, ends.c_str());
        table << row;
    }
    std::printf("\n%s", table.str().c_str());
    std::ofstream(std::string(who.table) + "_" + case_name(c) + ".txt") << table.str();

    for (std::size_t i = 0; i < results.size(); ++i) {
        const LevelResult& r = results[i];
        EXPECT_TRUE(r.finished()) << r.file << ": not finished in " << who.max_tries << " tries";
        if (i < 5) {
            EXPECT_LE(r.tries.size(), static_cast<std::size_t>(who.first_tries))
                << r.file << ": LEVEL " << i + 1;
        }
        if (who.curve != Curve::EveryLevel || i == 0 || !r.finished()) continue;
        const LevelResult& before = results[i - 1];
        const bool more_tries = r.tries.size() > before.tries.size();
        const bool longer = r.tries.back().race_time > before.tries.back().race_time;
        EXPECT_TRUE(more_tries || longer)
            << r.file << " took " << r.tries.size() << " tries and " << r.tries.back().race_time
            << " s, " << before.file << " " << before.tries.size() << " tries and "
            << before.tries.back().race_time << " s";
    }
    if (who.curve == Curve::Blocks && results.size() == list.size()) {
        constexpr std::size_t kBlock = 5;
        std::vector<float> driven;
        for (std::size_t b = 0; b < results.size() / kBlock; ++b) {
            float d = 0.0f, n = 0.0f;
            for (std::size_t i = b * kBlock; i < (b + 1) * kBlock; ++i) {
                d += results[i].driven();
                n += static_cast<float>(results[i].tries.size());
            }
            std::printf("  LEVEL %zu-%zu: %.0f s driven in %.0f tries\n", b * kBlock + 1,
                        (b + 1) * kBlock, static_cast<double>(d), static_cast<double>(n));
            driven.push_back(d);
            if (b > 0) {
                EXPECT_GT(d, driven.front()) << "LEVEL " << b * kBlock + 1 << "-"
                                             << (b + 1) * kBlock << " took less than LEVEL 1-5";
            }
        }
        const auto slope = [](const std::vector<float>& y) {
            const float mid = static_cast<float>(y.size() - 1) * 0.5f;
            float mean = 0.0f;
            for (float v : y)
                mean += v / static_cast<float>(y.size());
            float num = 0.0f, den = 0.0f;
            for (std::size_t i = 0; i < y.size(); ++i) {
                num += (static_cast<float>(i) - mid) * (y[i] - mean);
                den += (static_cast<float>(i) - mid) * (static_cast<float>(i) - mid);
            }
            return num / den;
        };
        EXPECT_GT(slope(driven), 0.0f) << "the seconds driven per block do not rise";
    }
}

class KeyboardPlay : public ::testing::TestWithParam<PlayCase> {};

TEST_P(KeyboardPlay, ANewcomerClimbsTheWorld) {
    climb(GetParam(), {"keyboard pilot", "keyboard_play", {}, kMaxTries, 1});
}

// A player new to the game (KeyboardPilotSettings::newcomer): slower to react and decide,
// longer key presses, a shorter sight, bends misjudged and corrections overshot.
class NewcomerPlay : public ::testing::TestWithParam<PlayCase> {};

TEST_P(NewcomerPlay, ANewcomerClimbsTheWorld) {
    climb(GetParam(), {"newcomer pilot", "newcomer_play", KeyboardPilotSettings::newcomer(), 5, 3,
                       Curve::Blocks});
}

const PlayCase kCases[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};

INSTANTIATE_TEST_SUITE_P(ShippedLevels, KeyboardPlay, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlayCase>& c) {
                             return case_name(c.param);
                         });
INSTANTIATE_TEST_SUITE_P(ShippedLevels, NewcomerPlay, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlayCase>& c) {
                             return case_name(c.param);
                         });

} // namespace
} // namespace siren

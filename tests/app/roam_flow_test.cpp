// The open places end to end, through the real game and its menu: a map's drift run from the
// map panel to the payout and the best shown back on the panel, and a highway at night driven
// for a minute by the autopilot.

#include "game_fixture.h"
#include "platform/loader/scene_loader.h"
#include "race/near_miss_detector.h"
#include "race/score_creator.h"
#include "race/traffic_controller.h"

#include <gtest/gtest.h>
#include <map>

namespace siren {
namespace {

using testkit::HeadlessGame;

// The reference points into the loaded scene, so fetch it again after a scene change. A missing
// object is recorded as a failure but does not stop the function.
ScoreCreator& score_of(HeadlessGame& game) {
    GameObject* o = game.engine().find("ScoreController");
    EXPECT_NE(o, nullptr);
    return *o->get<ScoreCreator>();
}

// The park and the levels share RampsScene, so the scene name alone proves little: the stored mark
// and which of the two roots is active tell them apart.
TEST(RoamFlow, TheMapPanelsStuntParkOpensTheLevelSceneAsThePark) {
    HeadlessGame game("roam-park-button", false);
    game.app->boot();
    const auto r =
        game.run("wait 3.5\nclick MenuCanvas/TOSPanel/Accept\n"
                 "click MenuCanvas/GarageScreen/Play\nclick MenuCanvas/LevelPanel/FreeRoam\n"
                 "frames 2\nclick MenuCanvas/MapPanel/Panel/StuntPark\nwait 1.5\n"
                 "expect-scene RampsScene\nexpect-pref FREEROAM 1\n"
                 "expect-active FreeRoam true\nexpect-active Levels false\n"
                 "expect-active FreeRoam/InRaceUI/UiCanvas true\n");
    EXPECT_TRUE(r.ok) << r.message;
}

// The mark is still 1 when the menu is opened again. Picking a level from the grid has to set it
// back to 0, or the same scene would show the park once more.
TEST(RoamFlow, FreeRoamThenALevelFromTheGridShowsTheLevelAgain) {
    HeadlessGame game("roam-park", false);
    game.app->boot();
    // The free-roam choice stores the mark; the ramp scene opens as the park.
    auto r =
        game.run("wait 3.5\nclick MenuCanvas/TOSPanel/Accept\n"
                 "set-pref FREEROAM int 1\nload-scene RampsScene\nwait 0.5\n"
                 "expect-active FreeRoam true\nexpect-active Levels false\nexpect-active "
                 "ControlsCanvas false\n"
                 "expect-active FreeRoam/InRaceUI/UiCanvas true\n"
                 "load-scene DemoGlobalMap\nwait 0.5\n"
                 "click MenuCanvas/GarageScreen/Play\nclick MenuCanvas/LevelPanel/Ramps\nframes 2\n"
                 "click MenuCanvas/LevelPanel/LevelsGrid/#0\nwait 1\n"
                 "expect-scene RampsScene\nexpect-pref FREEROAM 0\n"
                 "expect-active Levels true\nexpect-active FreeRoam false\nexpect-active "
                 "ControlsCanvas true\n");
    EXPECT_TRUE(r.ok) << r.message;
}

TEST(RoamFlow, AMapDriftRunEndsByTheButtonPaysAndStoresTheBest) {
    HeadlessGame game("roam-map", false);
    game.app->boot();
    ASSERT_TRUE(
        game.run("wait 3.5\nexpect-scene DemoGlobalMap\nclick MenuCanvas/TOSPanel/Accept\n").ok);
    // Read before the run, so that the payout is checked as a difference and not against a fixed
    // balance.
    const int money = game.store().get_int("money");
    ASSERT_TRUE(game.run("click MenuCanvas/GarageScreen/Play\nclick "
                         "MenuCanvas/LevelPanel/FreeRoam\nframes 2\n"
                         "expect-text MenuCanvas/MapPanel/Panel/WinterScore Best score: 0\n"
                         "click MenuCanvas/MapPanel/Panel/Winter\n")
                    .ok);
    // Full throttle for 3.2 s to gain speed, then handbrake and right for 0.8 s, then half a
    // second of turning under throttle before the keys are let go. The score display must still be
    // hidden before the car moves.
    auto r = game.run("wait 1\nexpect-scene WinterScene\nwait 0.5\n"
                      "expect-active InRaceUI/UiCanvas/CurrentScore false\n"
                      "key Up down\nwait 3.2\n"
                      "key Space down\nkey Right down\nwait 0.8\nkey Space up\nwait 0.5\n"
                      "key Up up\nkey Right up\nwait 0.3\n");
    ASSERT_TRUE(r.ok) << r.message;
    ScoreCreator& score = score_of(game);
    // The slide's points may still be in the running streak or already in the total, so the sum is
    // tested.
    EXPECT_GT(score.m_CurrentScoreInt + score.m_TotalScoreInt, 0) << "the handbrake turn scored";
    ASSERT_TRUE(game.run("wait 3\n").ok); // the streak closes a second after the slide
    EXPECT_EQ(score.m_CurrentScoreInt, 0);
    ASSERT_GT(score.m_TotalScoreInt, 0);
    EXPECT_EQ(game.store().get_int("WinterScene"), score.best)
        << "a first run's streak is a new best";
    EXPECT_EQ(*game.hooks.text_of(*game.find("InRaceUI/UiCanvas/TotalScore")),
              "SCORE: " + std::to_string(score.m_TotalScoreInt));

    r = game.run(
        "click InRaceUI/UiCanvas/EndRun\nframes 2\nexpect-active InRaceUI/EndScreen true\n");
    ASSERT_TRUE(r.ok) << r.message;
    // The expected payout: with one best of 500, a total of 500 and a top speed of 60 it would be
    // 500 + 500 + 60 = 1060. Taken while the map scene is still loaded.
    const int paid = score.number_of_best * score.best + score.m_TotalScoreInt + score.top_speed;
    // Copied because the score object belongs to the map scene, which is left before the panel is
    // read.
    const int score_best = score.best;
    EXPECT_EQ(game.store().get_int("money"), money + paid);
    // Makes sure the speed row adds a real amount, so the sums below are not met by a zero.
    EXPECT_GT(score.top_speed, 30);
    // RUN OVER adds up: its rows make its TOTAL, and the TOTAL is what the wallet gained.
    const auto shown = [&](const char* row) {
        // std::stoi reads the leading digits and throws when there are none, so these rows must
        // show bare numbers.
        return std::stoi(*game.hooks.text_of(*game.find(std::string("InRaceUI/EndScreen/") + row)));
    };
    EXPECT_EQ(shown("DriftScoreMoney") + shown("TopSpeedMoney") + shown("BestBonusMoney"),
              shown("Total"));
    EXPECT_EQ(shown("Total"), paid);
    // The end screen's buttons: back to the garage, where the map panel reads the best.
    r = game.run("click InRaceUI/EndScreen/Garage\nwait 1.5\nexpect-scene Garage\n");
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(game.store().get_int("money"), money + paid) << "paid once";
    // The map panel shows the new best (once the promotion popup of a second visit is closed).
    ASSERT_TRUE(game.run_until_active("PromoCanvas/Panel_CrossPromotion", 3.0f));
    ASSERT_TRUE(game.run("click PromoCanvas/Panel_CrossPromotion/CloseButton\nframes 2\n").ok);
    r = game.run("frames 2\nclick MenuCanvas/GarageScreen/Play\nclick "
                 "MenuCanvas/LevelPanel/FreeRoam\nframes 2\n"
                 "expect-text MenuCanvas/MapPanel/Panel/WinterScore Best score: " +
                 std::to_string(score_best) + "\n");
    EXPECT_TRUE(r.ok) << r.message;
}

TEST(RoamFlow, ANightHighwayDrivenForAMinuteScoresNearMissesWithTrafficFlowing) {
    // No driving key is pressed in this test; the autopilot has the car for the whole minute.
    HeadlessGame game("roam-highway", true);
    game.app->boot();
    ASSERT_TRUE(game.run("wait 3.5\nclick MenuCanvas/TOSPanel/Accept\n").ok);
    // The menu's HIGHWAY panel: one-way traffic, the night map.
    auto r = game.run(
        "click MenuCanvas/GarageScreen/Play\nclick MenuCanvas/LevelPanel/Highway\nframes 2\n"
        "click MenuCanvas/HighwayPanel/Panel/OneWay\nexpect-pref SelectedModeIndex 0\n"
        "click MenuCanvas/HighwayPanel/Panel/HighwayNIGHT\nwait 1\nexpect-scene HighwayNight\n");
    ASSERT_TRUE(r.ok) << r.message;
    Engine& e = game.engine();
    auto* traffic = e.find("Traffic")->get<TrafficController>();
    auto* near_miss = e.find("NearMissDetector")->get<NearMissDetector>();
    ASSERT_NE(traffic, nullptr);
    ASSERT_GE(traffic->cars().size(), 40u);

    // Keyed by the car's address in the traffic list, so the times add up only while the list
    // keeps its elements in place.
    std::map<const TrafficController::Car*, float> still; // seconds each car has stood still
    int worst_overlaps = 0;
    // Starts far above the expected count so that the first sample taken replaces it.
    std::size_t fewest_near = 1000;
    // 3600 steps of 1/60 s make the minute. The traffic is examined at every 30th step, which is
    // twice a second or 120 times.
    for (int frame = 0; frame < 60 * 60; ++frame) {
        e.step(1.0f / 60.0f);
        if (frame % 30 != 0) continue;
        const auto& cars = traffic->cars();
        const Vec3 player = e.find_with_tag("Player")->transform().position();
        std::size_t near = 0;
        for (const auto& c : cars) {
            const Vec3 p = c.object->transform().position();
            // Counts cars from 150 m behind the player to 610 m ahead along z; the height test
            // leaves out cars that are well below the road.
            if (p.z - player.z > -150.0f && p.z - player.z < 610.0f && p.y > -5.0f) ++near;
            float& s = still[&c];
            // Adds the half second between two samples, so this amount must change if the interval
            // does. A knocked or moving car starts again from 0; otherwise the 16th sample in a
            // row reaches 8 s and fails.
            s = c.knocked <= 0.0f && c.speed < 0.5f ? s + 0.5f : 0.0f;
            EXPECT_LT(s, 8.0f) << c.object->name() << " is stuck";
        }
        int overlaps = 0;
        // Starting j after i compares each pair once and no car with itself: 40 cars give 780
        // pairs.
        for (std::size_t i = 0; i < cars.size(); ++i)
            for (std::size_t j = i + 1; j < cars.size(); ++j) {
                const Vec3 a = cars[i].object->transform().position(),
                           b = cars[j].object->transform().position();
                // Distances between centres, 4 m along the road and 1.6 m across it. Both must be
                // undercut, so cars side by side in two lanes or queued in one do not count;
                // height is ignored.
                if (std::abs(a.z - b.z) < 4.0f && std::abs(a.x - b.x) < 1.6f) ++overlaps;
            }
        worst_overlaps = std::max(worst_overlaps, overlaps);
        // The first five seconds are left out while the traffic spreads; the first sample counted
        // is frame 330.
        if (frame > 60 * 5) fewest_near = std::min(fewest_near, near);
    }
    EXPECT_EQ(worst_overlaps, 0) << "two traffic cars in one place";
    EXPECT_GE(fewest_near, 40u) << "traffic stays around the player";
    EXPECT_GT(near_miss->near_misses(), 0);
    ScoreCreator& score = score_of(game);
    EXPECT_GT(score.m_TotalScoreInt + score.m_CurrentScoreInt, 0);
    EXPECT_GT(game.store().get_int("HighwayNight"), 0)
        << "the best streak is stored under the highway";
    // From a start near z = 0 this means an average of at least 20 m/s, so a car that got stuck
    // early fails here.
    EXPECT_GT(e.find_with_tag("Player")->transform().position().z, 1200.0f)
        << "a minute on the road";
    // Shows that cars were reused and changed lanes during the drive, which the count around the
    // player alone would not prove.
    EXPECT_GT(traffic->recycled(), 10);
    EXPECT_GT(traffic->lane_changes(), 0);
}

} // namespace
} // namespace siren

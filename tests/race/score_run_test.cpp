/*
 * Checks how a score run is counted, shown and paid, by driving the score keeper and the in-race
 * UI in a small scene of their own. The fixture loads that scene and keeps pointers to its parts;
 * the tests feed points, speeds, keys or time and read back the texts and saved values. Points
 * gather in the current streak, a stop schedules its close a second later, and the close moves
 * them into the total and may store a new best. The end screen pays total, best bonus and top
 * speed into the money. A close needs simulated time, so stepping must follow the stop.
 */
#include "ads/ads_manager.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "platform/input/key.h"
#include "platform/ui/text.h"
#include "race/in_race_ui_script.h"
#include "race/score_creator.h"
#include "race/score_run_clock.h"
#include "support/game_context.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

// A scene with a score run: the score keeper on "ScoreController" with every text, the in-race
// UI with its end screen and exit question, and a player car.
struct ScoreRunTest : ::testing::Test {
    // Stays above the two references, because members are built in declaration order and both bind
    // to parts of it.
    testkit::GameContext game;
    Engine& engine = game.engine;
    PrefStore& store = game.store;
    // These pointers aim at objects the scene owns. The scene builder in SetUp fills them in, so
    // they hold once the scene is loaded and are replaced when it is loaded again.
    ScoreCreator* score = nullptr;
    InRaceUIScript* ui = nullptr;
    CarController* car = nullptr;
    ui::Text* current = nullptr;
    ui::Text* total_text = nullptr;
    ui::Text* best_text = nullptr;
    ui::Text* top_speed = nullptr;
    ui::Text* top_speed_money = nullptr;
    ui::Text* drift_money = nullptr;
    ui::Text* bonus = nullptr;
    ui::Text* bonus_money = nullptr;
    ui::Text* end_total = nullptr;

    static constexpr const char* kScene = "ScoreTestMap";

    // Each text starts at "0", as the end screen's do.
    ui::Text* text(GameObject& parent, const char* name) {
        auto* t = &engine.create_object(name, &parent.transform()).add<ui::Text>();
        t->set_text("0");
        return t;
    }

    void SetUp() override {
        // The builder runs when the scene is loaded, not here. It captures the fixture, so a test
        // that loads the scene again gets fresh objects through the same members.
        engine.register_scene(kScene, [this](Engine& e) {
            GameObject& canvas = e.create_object("Canvas");
            score = &e.create_object("ScoreController").add<ScoreCreator>();
            score->m_CurrentScore = current = text(canvas, "Current");
            score->m_TotalScore = total_text = text(canvas, "Total");
            score->m_BestScore = best_text = text(canvas, "Best");
            GameObject& end = e.create_object("End", &canvas.transform());
            score->m_EndGameDriftScore = text(end, "Drift");
            score->m_EndGameDriftMoney = drift_money = text(end, "DriftMoney");
            score->m_EndGameTopSpeedScore = top_speed = text(end, "Speed");
            score->m_EndGameTopSpeedMoney = top_speed_money = text(end, "SpeedMoney");
            score->m_EndGameBestBonus = bonus = text(end, "Bonus");
            score->m_EndGameBestBonusMoney = bonus_money = text(end, "BonusMoney");
            score->m_EndGameTotal = end_total = text(end, "Total");
            ui = &canvas.add<InRaceUIScript>();
            ui->m_EndScene = &end;
            GameObject& exit = e.create_object("Exit", &canvas.transform());
            // Starts hidden, so that the first press of the back key opens the question and the
            // second closes it.
            exit.set_active(false);
            ui->m_ExitMessage = &exit;
            car = e.service<CarSceneManager>().spawn(e.load_template("PoliceCar1Obstacle"),
                                                     {0, 2, 0}, quat_identity());
        });
        game.load(kScene);
        engine.step(0.02f);
    }

    // One streak of `points`: a stop, then the close one game second later.
    void streak(int points) {
        // Written straight into the keeper, past the call counting of IncreaseScore, so that a
        // streak can have any size in one go.
        score->m_CurrentScoreInt = points;
        score->StopScore();
        // 1.1 s is 55 frames of 0.02 s, a margin over the one-second delay so that rounding cannot
        // leave the close pending.
        engine.simulate(1.1f, 0.02f);
    }
};

TEST_F(ScoreRunTest, OnlyTheFifthCallAndEveryFourthAfterItAddTheirPoints) {
    for (int i = 0; i < 4; ++i)
        score->IncreaseScore(10);
    engine.step(0.02f);
    EXPECT_EQ(score->m_CurrentScoreInt, 0);
    EXPECT_FALSE(current->game_object().active_self())
        << "the current-score text stays hidden at 0";
    // The count of calls runs on across frames, so these are calls 5 to 9: two of them add 10
    // each, which gives 20.
    for (int i = 0; i < 5; ++i)
        score->IncreaseScore(10);
    engine.step(0.02f);
    EXPECT_EQ(score->m_CurrentScoreInt, 20) << "calls 5 and 9 count";
    EXPECT_EQ(current->text, "20");
    EXPECT_TRUE(current->game_object().active_self());
}

TEST_F(ScoreRunTest, TopSpeedIsTruncatedAndOnlyRises) {
    score->IncreaseTopSpeed(87.9f);
    EXPECT_EQ(score->top_speed, 87);
    EXPECT_EQ(top_speed->text, "87");
    EXPECT_EQ(top_speed_money->text, "87"); // what the top speed adds to the payout
    // A lower speed must leave both the value and the payout row as they were.
    score->IncreaseTopSpeed(80.0f);
    EXPECT_EQ(score->top_speed, 87);
    EXPECT_EQ(top_speed_money->text, "87");
}

TEST_F(ScoreRunTest, AStreakOverTheStoredBestBecomesTheBestAndIsStoredUnderTheScene) {
    // The scene's name is the key of its best score. 300 beats the 250 stored here and is the
    // first new best of the run, hence the bonus of 300 x 1.
    store.set_int(kScene, 250);
    streak(300);
    EXPECT_EQ(total_text->text, "SCORE: 300");
    EXPECT_EQ(best_text->text, "BEST: 300");
    EXPECT_EQ(bonus->text, "300 X 1");
    EXPECT_EQ(bonus_money->text, "300");
    EXPECT_EQ(store.get_int(kScene), 300);
    EXPECT_EQ(score->m_CurrentScoreInt, 0);
    EXPECT_FALSE(score->invoked);
}

TEST_F(ScoreRunTest, TwoNewBestsInARunPayTheLastBestTwiceWithTheTotalAndTopSpeed) {
    store.set_int("money", 1000);
    score->IncreaseTopSpeed(95.5f);
    // With no best stored, 300 is a new best and 400 beats it in turn. The bonus is the last best
    // times the number of new bests, 400 x 2 = 800; with the total of 700 and the speed of 95 the
    // run pays 1595.
    streak(300);
    streak(400);
    EXPECT_EQ(bonus->text, "400 X 2");
    EXPECT_EQ(bonus_money->text, "800");
    // The total shown holds the bonus the last close earned.
    EXPECT_EQ(end_total->text, std::to_string(2 * 400 + 700 + 95));
    ui->ShowEndScreen();
    EXPECT_EQ(store.get_int("money"), 1000 + 2 * 400 + 700 + 95);
}

// RUN OVER lists what the run pays, row by row, and its TOTAL is what the wallet gains: with
// new bests or none, a streak still open when the run ends, and a car still sliding and
// scoring on the end screen.
TEST_F(ScoreRunTest, TheEndScreenRowsAddUpToItsTotalAndTheTotalToTheWalletsGain) {
    const struct {
        const char* name;
        int stored_best;
        std::vector<int> streaks;
        int open_streak; // points of a streak not yet closed when the run ends
        float top_speed;
    } cases[] = {
        {"no new best", 5000, {300, 400}, 0, 95.5f},
        {"two new bests", 0, {300, 400}, 0, 120.0f},
        {"a best then a smaller streak", 0, {400, 100}, 0, 60.0f},
        {"a streak open at the end", 0, {150}, 90, 80.0f},
        {"the first best is the open one", 0, {}, 250, 70.0f},
        {"nothing scored", 0, {}, 0, 42.9f},
    };
    // std::stoi throws on a text without a leading number; the rows can be read even when nothing
    // was scored because each text starts at "0".
    const auto number = [](const ui::Text* t) { return std::stoi(t->text); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new run: the load rebuilds the scene, and the saved best and money are
        // then set by hand because the store outlives it.
        game.load(kScene);
        engine.step(0.02f);
        store.set_int(kScene, c.stored_best);
        store.set_int("money", 1000);
        score->IncreaseTopSpeed(c.top_speed);
        for (int points : c.streaks)
            streak(points);
        if (c.open_streak > 0) {
            score->m_CurrentScoreInt = c.open_streak;
            score->StopScore(); // the close would come a second after the end
        }
        ui->ShowEnd();
        ASSERT_TRUE(ui->m_EndScene->active_self());
        const int gained = store.get_int("money") - 1000;
        const int rows = number(drift_money) + number(top_speed_money) + number(bonus_money);
        EXPECT_EQ(rows, number(end_total));
        EXPECT_EQ(number(end_total), gained);
        // Even the case with nothing scored pays its top speed, 42 from 42.9, so the equalities
        // above cannot pass on zeros alone.
        EXPECT_GT(gained, 0);
        // Whatever the car still does once the run is over changes neither screen nor wallet.
        score->IncreaseTopSpeed(c.top_speed + 50.0f);
        // Every fourth call counts, so nine in a row would add points at least twice wherever the
        // counter stands.
        for (int i = 0; i < 9; ++i)
            score->IncreaseScore(100);
        score->StopScore();
        // Longer than the one-second delay, so a close scheduled before or after the end has had
        // its chance to change the sums.
        engine.simulate(1.5f, 0.02f);
        EXPECT_EQ(number(end_total), gained);
        EXPECT_EQ(number(drift_money) + number(top_speed_money) + number(bonus_money), gained);
        EXPECT_EQ(store.get_int("money") - 1000, gained);
    }
}

TEST_F(ScoreRunTest, PointsWithinTheSecondAfterAStopKeepTheStreakGoing) {
    for (int i = 0; i < 5; ++i)
        score->IncreaseScore(50);
    score->StopScore();
    score->StopScore(); // ignored: a close is already scheduled
    engine.simulate(0.5f, 0.02f);
    // Calls 6 to 9 of the run: the ninth adds 25 to the 50 of the fifth, half a second into the
    // pending close.
    for (int i = 0; i < 4; ++i)
        score->IncreaseScore(25);
    // Now 1.2 s after the first stop, past the moment the close was due, yet the 75 points are
    // still in the streak and the total is 0.
    engine.simulate(0.7f, 0.02f);
    EXPECT_EQ(score->m_CurrentScoreInt, 75) << "the close was abandoned";
    EXPECT_EQ(score->m_TotalScoreInt, 0);
    EXPECT_FALSE(score->invoked);
    score->StopScore();
    engine.simulate(1.1f, 0.02f);
    EXPECT_EQ(score->m_TotalScoreInt, 75);
    EXPECT_EQ(score->m_CurrentScoreInt, 0);
}

TEST_F(ScoreRunTest, TheBackKeyOpensAndClosesTheExitQuestion) {
    Input& input = engine.service<Input>();
    GameObject& exit = *ui->m_ExitMessage;
    for (bool open : {true, false}) {
        input.feed_key(Key::Escape, true);
        engine.step(0.02f);
        // The key is released for a frame so that the next round is a new press and not the same
        // one held down.
        input.feed_key(Key::Escape, false);
        engine.step(0.02f);
        EXPECT_EQ(exit.active_self(), open);
    }
}

TEST_F(ScoreRunTest, TheEndScreenPaysOnceHowOftenItIsShown) {
    store.set_int("money", 100);
    score->IncreaseTopSpeed(50.0f);
    streak(200);
    ASSERT_TRUE(car->is_engine_running());
    ui->ShowEnd();
    EXPECT_TRUE(ui->m_EndScene->active_self());
    EXPECT_FALSE(car->is_engine_running());
    EXPECT_EQ(car->input().throttle, 0.0f);
    const int paid = 100 + 200 + 200 + 50; // best bonus 200 × 1, total 200, top speed 50
    EXPECT_EQ(store.get_int("money"), paid);
    ui->ShowEndScreen();
    EXPECT_EQ(store.get_int("money"), paid);
    EXPECT_EQ(ui->payouts(), 1);
    EXPECT_TRUE(car->is_engine_running()) << "a second call starts the engine again";
}

TEST_F(ScoreRunTest, TheClockEndsTheRunWhenItsTimeIsUp) {
    GameObject& holder = engine.create_object("Clock");
    auto& clock = holder.add<ScoreRunClock>();
    // The clock is given its limit, its UI and its text by hand before the first frame runs it.
    clock.runSeconds = 2.0f;
    clock.inRaceUi = ui;
    clock.timeText = &holder.add<ui::Text>();
    // About 1.5 s remain here and the text says 0:02, so the fraction of a second is not simply
    // dropped.
    engine.simulate(0.5f, 0.02f);
    EXPECT_EQ(clock.timeText->text, "TIME 0:02");
    EXPECT_FALSE(ui->ended());
    // 2.5 s in all, past the 2 s limit by half a second; the single payout shows that the frames
    // after the end do not pay again.
    engine.simulate(2.0f, 0.02f);
    EXPECT_TRUE(ui->ended());
    EXPECT_TRUE(ui->m_EndScene->active_self());
    EXPECT_EQ(ui->payouts(), 1);
}

} // namespace
} // namespace siren

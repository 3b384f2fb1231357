#pragma once
// The score run's score keeper, on the scene object named "ScoreController". A scoring source
// (a drift or near-miss detector wired in the scene) reports points while a streak lasts, the
// car's speed, and when the streak stops; one second of game time after a stop the streak is
// closed: its points join the run's total, and a streak better than the scene's stored best
// becomes the new best and earns a bonus. The end screen's texts are kept up to date as it goes.
//
// Points follow a fixed rhythm: only the fifth call of IncreaseScore and every fourth call after
// it add their value (the call counter runs on across streaks).

#include "platform/scene/engine.h"

namespace siren {

namespace ui {
class Text;
}

class ScoreCreator final : public Behaviour {
public:
    Ref<ui::Text> m_TotalScore; ///< "SCORE: " and the run's total
    Ref<ui::Text>
        m_CurrentScore;        ///< the streak's score; its object is active only while it is not 0
    Ref<ui::Text> m_BestScore; ///< "BEST: " and the best streak
    Ref<ui::Text> m_EndGameDriftScore;
    Ref<ui::Text> m_EndGameDriftMoney;
    Ref<ui::Text> m_EndGameTopSpeedScore;
    Ref<ui::Text> m_EndGameTopSpeedMoney;
    Ref<ui::Text> m_EndGameBestBonus;
    Ref<ui::Text> m_EndGameBestBonusMoney;
    Ref<ui::Text> m_EndGameTotal;

    int m_CurrentScoreInt = 0; ///< points of the current streak
    int lastScore = 0;         ///< the streak's points frozen at the last stop
    int m_TotalScoreInt = 0;   ///< closed streaks of this run
    bool invoked = false;      ///< a close is scheduled
    int valid = 0;             ///< calls of IncreaseScore, in the every-fourth rhythm
    int number_of_best = 0;    ///< closed streaks of this run that beat the stored best
    int best = 0;              ///< the last streak that beat the stored best
    int total = 0;             ///< the money total
    int top_speed = 0;         ///< km/h, truncated

    /// Shows "BEST: " and the active scene's stored best (0 when none).
    void on_start() override;
    /// Shows the current-score text exactly while the streak's score is not 0.
    void on_update() override;

    /// Adds `value` points to the streak on the 5th, 9th, 13th... call; other calls add nothing.
    void IncreaseScore(int value);
    /// Reports the car's speed in km/h; the highest, truncated, is the run's top speed.
    void IncreaseTopSpeed(float value);
    /// The streak stopped: closes it one game second later unless points arrive meanwhile. A
    /// stop while a close is scheduled is ignored.
    void StopScore();
    /// Closes the streak (scheduled by StopScore).
    void EndScore();
    /// Ends the run: closes a streak still open, then adds the run's money total (best bonus,
    /// total score, top speed), the total the end screen shows, to the stored balance, once.
    /// From then on nothing changes the score, the end screen or the payout.
    void AddMoney();
    /// What the run pays: best x new bests + total score + top speed; each row of the end screen
    /// shows its part of it and m_EndGameTotal the sum.
    int money_total() const;
    /// True once the run was paid.
    bool paid() const { return m_paid; }

private:
    void close_streak();
    void show_total();
    bool m_paid = false;
};

} // namespace siren

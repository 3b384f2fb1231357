#include "race/score_creator.h"

#include "platform/prefs/pref_store.h"
#include "platform/prefs/saturating.h"
#include "platform/ui/text.h"
#include "progress/saved_state.h"

#include <cmath>
#include <string>

namespace siren {

namespace {

// The product is formed in 64 bits, where two ints cannot overflow: 70000 * 70000 is 4900000000
// and comes back as 2147483647.
int saturating_mul(int a, int b) {
    const long long p = static_cast<long long>(a) * b;
    return p > 2147483647LL        ? 2147483647
           : p < -2147483647LL - 1 ? -2147483647 - 1
                                   : static_cast<int>(p);
}

void show(const Ref<ui::Text>& text, const std::string& value) {
    if (text) text->set_text(value);
}

} // namespace

void ScoreCreator::on_start() {
    const int stored = engine().service<PrefStore>().get_int(
        saved_state::best_score(engine().active_scene_name()));
    show(m_BestScore, "BEST: " + std::to_string(stored));
}

void ScoreCreator::on_update() {
    if (m_CurrentScore) m_CurrentScore->game_object().set_active(m_CurrentScoreInt != 0);
}

void ScoreCreator::IncreaseScore(int value) {
    if (m_paid) return; // the run is over: nothing changes what was paid
    if (valid == 4) {
        m_CurrentScoreInt = saturating_add(m_CurrentScoreInt, value);
        show(m_CurrentScore, std::to_string(m_CurrentScoreInt));
        valid = 0;
    }
    ++valid;
}

void ScoreCreator::IncreaseTopSpeed(float value) {
    if (m_paid || !(value > static_cast<float>(top_speed))) return;
    // Speeds beyond an int's range are no speeds a car reaches; keep the truncation defined.
    top_speed = value >= 2.0e9f ? 2000000000 : static_cast<int>(std::trunc(value));
    show(m_EndGameTopSpeedScore, std::to_string(top_speed));
    // The top speed pays its km/h once: the row shows what it adds to the total.
    show(m_EndGameTopSpeedMoney, std::to_string(top_speed));
    show_total();
}

void ScoreCreator::StopScore() {
    if (invoked || m_paid) return;
    lastScore = m_CurrentScoreInt;
    invoke(&ScoreCreator::EndScore, 1.0f);
    invoked = true;
}

void ScoreCreator::EndScore() {
    if (m_paid) return;
    if (m_CurrentScoreInt != lastScore) {
        invoked = false;
        return;
    }
    close_streak();
}

void ScoreCreator::close_streak() {
    m_TotalScoreInt = saturating_add(m_TotalScoreInt, lastScore);
    show(m_TotalScore, "SCORE: " + std::to_string(m_TotalScoreInt));
    show(m_EndGameDriftScore, std::to_string(m_TotalScoreInt));
    show(m_EndGameDriftMoney, std::to_string(m_TotalScoreInt));

    PrefStore& store = engine().service<PrefStore>();
    const std::string key = saved_state::best_score(engine().active_scene_name());
    if (lastScore > store.get_int(key)) {
        best = lastScore;
        show(m_BestScore, "BEST: " + std::to_string(best));
        ++number_of_best;
        show(m_EndGameBestBonusMoney, std::to_string(saturating_mul(lastScore, number_of_best)));
        show(m_EndGameBestBonus,
             std::to_string(lastScore) + " X " + std::to_string(number_of_best));
        store.set_int(key, lastScore);
    }
    // After the best check: the total shown always holds the bonus this close earned.
    show_total();
    m_CurrentScoreInt = 0;
    lastScore = 0;
    invoked = false;
}

int ScoreCreator::money_total() const {
    return saturating_add(saturating_add(saturating_mul(number_of_best, best), m_TotalScoreInt),
                          top_speed);
}

void ScoreCreator::show_total() {
    total = money_total();
    show(m_EndGameTotal, std::to_string(total));
}

void ScoreCreator::AddMoney() {
    if (m_paid) return;
    // The run's end closes a streak still open, so its points are on the end screen and paid,
    // rather than closed a second later on a screen that has already paid.
    if (m_CurrentScoreInt != 0) {
        cancel_invoke(&ScoreCreator::EndScore);
        lastScore = m_CurrentScoreInt;
        close_streak();
    }
    show_total();
    m_paid = true;
    PrefStore& store = engine().service<PrefStore>();
    store.set_int(saved_state::kMoney, saturating_add(store.get_int(saved_state::kMoney), total));
}

} // namespace siren

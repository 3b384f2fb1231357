/*
 * Turns a press on either reward into a delayed payment, guarded by one stored mark per reward.
 * reward() queues the key and schedules an AddMoney call for it; that call takes the front key,
 * stores its mark and raises the balance. on_destroy empties the queue at once.
 */
#include "menu/facebook_star_rewarder.h"

#include "platform/prefs/prefs_system.h"
#include "platform/prefs/saturating.h"
#include "platform/ui/text.h"
#include "progress/saved_state.h"

namespace siren {

void FacebookStarRewarder::on_start() {
    PrefStore& store = engine().service<PrefStore>();
    if (store.get_int(saved_state::kShowFacebook) == 1 && m_FacebookIcon)
        m_FacebookIcon->set_active(false);
    if (store.get_int(saved_state::kShowRating) == 1 && m_RatingIcon)
        m_RatingIcon->set_active(false);
}

void FacebookStarRewarder::reward(const Ref<GameObject>& icon, const Ref<GameObject>& panel,
                                  std::string_view key) {
    PrefStore& store = engine().service<PrefStore>();
    if (icon) icon->set_active(false);
    if (panel) panel->set_active(false);
    if (store.get_int(key) == 1) return; // paid before
    // The mark is not stored until AddMoney runs, so a second press within the delay must be
    // caught here.
    for (int i = 0; i < pending; ++i)
        if (m_unpaid[i] == key) return; // on its way
    if (pending >= 2) return;
    m_unpaid[pending++] = key;
    // Every queued key gets its own call, with the same delay, so payments come due in press
    // order.
    invoke(&FacebookStarRewarder::AddMoney, kRewardDelay);
}

void FacebookStarRewarder::RewardFacebook() {
    reward(m_FacebookIcon, m_FacebookPanel, saved_state::kShowFacebook);
}

void FacebookStarRewarder::RewardRating() {
    reward(m_RatingIcon, m_RatingPanel, saved_state::kShowRating);
}

void FacebookStarRewarder::AddMoney() {
    PrefStore& store = engine().service<PrefStore>();
    if (pending > 0) {
        const std::string_view key = m_unpaid[0];
        m_unpaid[0] = m_unpaid[1];
        // Dropped before the paid check below, so the loop in on_destroy ends even when a key pays
        // nothing.
        --pending;
        if (store.get_int(key) == 1) return; // paid in the meantime (another menu)
        store.set_int(key, 1);
    }
    const int money = saturating_add(store.get_int(saved_state::kMoney), kRewardMoney);
    store.set_int(saved_state::kMoney, money);
    if (m_MoneyText) m_MoneyText->set_text(std::to_string(money));
}

void FacebookStarRewarder::on_destroy() {
    if (pending == 0) return;
    cancel_invoke(&FacebookStarRewarder::AddMoney);
    while (pending > 0)
        AddMoney();
}

} // namespace siren

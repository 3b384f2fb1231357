/*
 * Pays money for gifts and records each claim as a stored mark. GetGift handles the press: ids 0
 * to 3 are marked, opened and paid in one go, while id 4 passes the ad manager a callback that
 * leads to GetReward. HideTakedGifts reads the marks back to decide which entries stay visible.
 */
#include "menu/qob_gifts.h"

#include "ads/ads_manager.h"
#include "platform/prefs/prefs_system.h"
#include "platform/prefs/saturating.h"
#include "platform/system/system_services.h"
#include "progress/saved_state.h"

namespace siren {

namespace {
// Indexed by gift id: gift 0 pays 50000, gifts 1 to 3 pay 15000 each.
constexpr int kGiftMoney[4] = {QOBGifts::kWebsiteMoney, QOBGifts::kPageMoney, QOBGifts::kPageMoney,
                               QOBGifts::kPageMoney};

void add_money(PrefStore& store, int amount) {
    store.set_int(saved_state::kMoney, saturating_add(store.get_int(saved_state::kMoney), amount));
}
} // namespace

GameObject* QOBGifts::entry(int id) const {
    const Ref<GameObject>* entries[] = {&A, &B, &C, &D, &E};
    return id >= 0 && id < 5 ? entries[id]->get() : nullptr;
}

void QOBGifts::on_start() {
    if (A) A->set_active(false);
}

void QOBGifts::GetGift(int id) {
    PrefStore& store = engine().service<PrefStore>();
    const std::string key = saved_state::gift(id);
    if (id >= 0 && id < 4) {
        // Must be read before the mark is written; afterwards it would be true even on the first
        // visit.
        const bool taken = store.get_int(key) == 1;
        store.set_int(key, 1);
        engine().service<SystemServices>().open_url(links[static_cast<std::size_t>(id)]);
        // A page pays for the first visit only, also before the panel hides its entry.
        if (!taken) add_money(store, kGiftMoney[id]);
        return;
    }
    store.set_int(key, 1);
    if (id == 4) {
        AdsManager* ads = AdsManager::instance.get();
        if (ads)
            ads->ShowRewardedAd([self = Ref<QOBGifts>(this)] {
                // The ad can end after this object is gone, so the Ref is tested before use.
                if (self) self->GetReward(true);
            });
    }
}

void QOBGifts::GetReward(bool completed) {
    if (!completed) return;
    PrefStore& store = engine().service<PrefStore>();
    add_money(store, kVideoMoney);
    store.set_int(saved_state::gift(4), 1);
}

void QOBGifts::HideTakedGifts() {
    PrefStore& store = engine().service<PrefStore>();
    // Stops before id 4, so the ad gift's mark does not hide it.
    for (int id = 0; id < 4; ++id)
        if (store.get_int(saved_state::gift(id)) == 1)
            if (GameObject* g = entry(id)) g->set_active(false);
    if (A && A->active_self()) {
        if (E) E->set_active(false);
    } else {
        AdsManager* ads = AdsManager::instance.get();
        // Asked, not shown: opening the gifts must not put an ad in the player's face.
        if (!ads || !ads->RewardedAdReady())
            if (E) E->set_active(false);
    }
    // One active entry is enough to hide the notice; with none, NoGifts keeps its state.
    for (int id = 0; id < 5; ++id)
        if (GameObject* g = entry(id); g && g->active_self()) {
            if (NoGifts) NoGifts->set_active(false);
            return;
        }
}

} // namespace siren

/*
 * Keeps one controller alive across scenes, which loads three interstitials on a repeating timer
 * and shows the first loaded one on request. Plain and rewarded requests draw on the same three
 * ads and both stamp m_last_card_at, but the plain path alone must first pass interstitial_cap.
 * Starting up initializes the ad service before the timer that requests ads from it.
 */
#include "ads/ads_manager.h"

namespace siren {

void AdsManager::on_create() {
    if (!instance) {
        instance = this;
        engine().dont_destroy_on_load(game_object());
        return;
    }
    // A later copy, such as one from a reloaded scene, removes its own object and leaves the first
    // in charge.
    if (instance.get() != this) engine().destroy(game_object());
}

void AdsManager::on_start() {
    instance = this;
    engine().service<AdService>().initialize(appId);
    invoke_repeating(&AdsManager::RequestInterstitial, 0.0f, kRefreshSeconds);
}

void AdsManager::RequestInterstitial() {
    AdService& service = engine().service<AdService>();
    struct Slot {
        std::shared_ptr<InterstitialAd>* ad;
        const std::string* unit;
        const char* line;
    };
    // Slots point at the members themselves, so the loop can replace an ad in place; the row order
    // matches the price order of first_ready.
    const Slot slots[] = {{&interstitialAd1, &HighEcpmAdId, "Request1"},
                          {&interstitialAd2, &MediumEcpmAdId, "Request2"},
                          {&interstitialAd3, &LowEcpmAdId, "Request3"}};
    for (const Slot& s : slots) {
        // The refresh loads an ad that was never shown again in place (a new one would be an
        // allocation in a steady frame every minute); one that is or was on screen makes way.
        std::shared_ptr<InterstitialAd>& ad = *s.ad;
        if (!ad || ad->state() == AdState::Showing || ad->state() == AdState::Closed)
            ad = service.create_interstitial(*s.unit);
        ad->load(AdRequest{});
        engine().log().info(s.line);
    }
}

// Returns the address of the member slot rather than a copy of the pointer, or nullptr when none
// of the three is loaded.
std::shared_ptr<InterstitialAd>* AdsManager::first_ready() {
    for (auto* ad : {&interstitialAd1, &interstitialAd2, &interstitialAd3})
        if (*ad && (*ad)->is_loaded()) return ad;
    return nullptr;
}

// nullptr means allowed. With the default settings, a level finished at 90 s is still too early;
// after a card at 130 s the next interstitial may come from 250 s.
const char* AdsManager::interstitial_cap() const {
    const double now = engine().time().time;
    if (interstitial_after_first_finish && !m_level_finished) return "no level finished yet";
    if (now < static_cast<double>(interstitial_first_seconds)) return "too early in the run";
    if (m_last_card_at >= 0.0 &&
        now - m_last_card_at < static_cast<double>(interstitial_gap_seconds))
        return "too soon after the last ad";
    return nullptr;
}

int AdsManager::showInterstitialFakeReward() {
    // The pace is tested before readiness, so a held back request is logged even when no ad is
    // loaded.
    if (const char* cap = interstitial_cap()) {
        engine().log().info(std::string("Interstitial held back: ") + cap);
        return 0;
    }
    std::shared_ptr<InterstitialAd>* ad = first_ready();
    if (!ad) return 0;
    (*ad)->show(AdFormat::Interstitial);
    m_last_card_at = engine().time().time;
    return 1;
}

int AdsManager::ShowRewardedAd(std::function<void()> reward) {
    std::shared_ptr<InterstitialAd>* ad = first_ready();
    // Leaves the pace clock alone and drops the reward without running it.
    if (!ad) return 0;
    // Kept before the show: where cards close at once the reward runs inside it.
    m_last_card_at = engine().time().time;
    (*ad)->show(AdFormat::Rewarded, std::move(reward));
    return 1;
}

bool AdsManager::RewardedAdReady() const {
    // Repeats the test of first_ready, which is not const and so cannot be called here.
    for (const auto* ad : {&interstitialAd1, &interstitialAd2, &interstitialAd3})
        if (*ad && (*ad)->is_loaded()) return true;
    return false;
}

void AdsManager::showInterstitial() {
    showInterstitialFakeReward();
}

void AdsManager::RequestBannerTopLeft() {
    bannerViewTopLeft = engine().service<AdService>().create_banner(
        adUnitIdBanner, AdSize::banner(), AdPosition::Top);
    bannerViewTopLeft->load(AdRequest{});
}

void AdsManager::DestroyBannerTopLeft() {
    if (bannerViewTopLeft) bannerViewTopLeft->destroy();
}

} // namespace siren

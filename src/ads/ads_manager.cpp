/*
 * Runs the interstitials and the top banner through AdService. The first object created claims the
 * shared instance and outlives scene loads, while a later one destroys its own object. Starting
 * initializes the service before the repeating request that fills the three slots, and the show
 * methods then pick from whatever has loaded by the time they are called.
 */
#include "ads/ads_manager.h"

namespace siren {

void AdsManager::on_create() {
    if (!instance) {
        instance = this;
        engine().dont_destroy_on_load(game_object());
        return;
    }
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
    // The slots point at the members, so the loop replaces the ads in place and drops this
    // object's hold on the old ones.
    const Slot slots[] = {{&interstitialAd1, &HighEcpmAdId, "Request1"},
                          {&interstitialAd2, &MediumEcpmAdId, "Request2"},
                          {&interstitialAd3, &LowEcpmAdId, "Request3"}};
    for (const Slot& s : slots) {
        *s.ad = service.create_interstitial(*s.unit);
        (*s.ad)->load(AdRequest{});
        engine().log().info(s.line);
    }
}

int AdsManager::showInterstitialFakeReward() {
    // A slot is empty until the first request, so the pointer is tested before is_loaded().
    for (auto* ad : {&interstitialAd1, &interstitialAd2, &interstitialAd3}) {
        if (*ad && (*ad)->is_loaded()) {
            (*ad)->show();
            return 1;
        }
    }
    return 0;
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

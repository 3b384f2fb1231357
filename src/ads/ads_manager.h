#pragma once
// The game's ad controller: one per run, kept across scene loads. It keeps three interstitials
// preloading in a fixed price order (high, medium, low), reloads all three every 60 seconds of
// game time, shows the first one that is ready when asked, and manages a top banner.

#include "platform/ads/ad_service.h"
#include "platform/scene/engine.h"

#include <memory>
#include <string>

namespace siren {

class AdsManager final : public Behaviour {
public:
    /// The live controller; empty until one is created, and again once it is destroyed.
    inline static Ref<AdsManager> instance;

    std::shared_ptr<InterstitialAd> interstitialAd1;
    std::shared_ptr<InterstitialAd> interstitialAd2;
    std::shared_ptr<InterstitialAd> interstitialAd3;
    std::string appId;
    std::string HighEcpmAdId;
    std::string MediumEcpmAdId;
    std::string LowEcpmAdId;
    std::string adUnitIdBanner;
    std::shared_ptr<BannerView> bannerViewTopLeft;

    /// Seconds of game time between two refreshes of the interstitials.
    static constexpr float kRefreshSeconds = 60.0f;

    void on_create() override;
    void on_start() override;

    /// Replaces all three interstitials with new ones and starts loading them.
    void RequestInterstitial();
    /// Shows the first ready interstitial, in price order; nothing when none is ready.
    void showInterstitial();
    /// As showInterstitial; 1 when an ad was shown, 0 when none was ready.
    int showInterstitialFakeReward();
    /// Creates a standard banner centred along the top edge and loads it.
    void RequestBannerTopLeft();
    /// Destroys the last requested banner; nothing when none was requested.
    void DestroyBannerTopLeft();
};

} // namespace siren

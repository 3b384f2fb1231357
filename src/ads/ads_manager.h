#pragma once
// The game's ad controller: one per run, kept across scene loads. It keeps three interstitials
// preloading in a fixed price order (high, medium, low), reloads all three every 60 seconds of
// game time, shows the first one that is ready when asked, and manages a top banner.
//
// Interstitials come at a pace, as ad networks cap them: none before the run's first finished
// level, none in the first interstitial_first_seconds of play, and at least
// interstitial_gap_seconds of play after the last card of any kind (so a rewarded card is never
// followed by an interstitial straight away). A capped request answers 0, "not ready", and the
// caller goes on as it does when no ad filled. Rewarded requests, which the player asks for to
// earn something, are never capped. Play time is game time: it stands still while paused and
// under a card.

#include "platform/ads/ad_service.h"
#include "platform/scene/engine.h"

#include <functional>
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

    /// No interstitial in the first this many seconds of play.
    float interstitial_first_seconds = 120.0f;
    /// At least this many seconds of play between a card and the next interstitial.
    float interstitial_gap_seconds = 120.0f;
    /// No interstitial before the run's first finished level.
    bool interstitial_after_first_finish = true;

    /// Seconds of game time between two refreshes of the interstitials.
    static constexpr float kRefreshSeconds = 60.0f;

    void on_create() override;
    void on_start() override;

    /// Replaces all three interstitials with new ones and starts loading them.
    void RequestInterstitial();
    /// Shows the first ready interstitial, in price order; nothing when none is ready.
    void showInterstitial();
    /// As showInterstitial; 1 when an ad was shown, 0 when none was ready or the pace holds
    /// it back.
    int showInterstitialFakeReward();
    /// A rewarded ad for something the player asked for (a continue, a skip, a car's video, a
    /// gift): 1 when one was shown, 0 when none was ready. Never held back by the pace.
    /// `reward` runs when the card closes after its countdown (at once where cards close at
    /// once); it is not run when no ad was shown.
    int ShowRewardedAd(std::function<void()> reward = {});
    /// True when ShowRewardedAd would show an ad now.
    bool RewardedAdReady() const;
    /// The level end tells the controller: interstitials may come from now on.
    void LevelFinished() { m_level_finished = true; }
    /// Why the next interstitial would be held back now, or nullptr when it would not be.
    const char* interstitial_cap() const;
    /// Creates a standard banner centred along the top edge and loads it.
    void RequestBannerTopLeft();
    /// Destroys the last requested banner; nothing when none was requested.
    void DestroyBannerTopLeft();

private:
    std::shared_ptr<InterstitialAd>* first_ready();
    bool m_level_finished = false;
    double m_last_card_at = -1.0; ///< play time of the last card shown; < 0: none yet
};

} // namespace siren

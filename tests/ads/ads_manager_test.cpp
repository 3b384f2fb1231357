#include "ads/ads_manager.h"
#include "support/game_context.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

// A start-up scene holding the controller, as the game's is; loading it again makes a duplicate.
struct AdsManagerTest : ::testing::Test {
    testkit::GameContext game{{.settings = {.ads = {.latency_seconds = 2.0f}}}};
    Engine& engine = game.engine;
    AdService* service = &engine.service<AdService>();

    void SetUp() override {
        engine.register_scene("Boot", [](Engine& e) {
            auto& ads = e.create_object("AdsManager").add<AdsManager>();
            ads.appId = "app";
            ads.HighEcpmAdId = "high";
            ads.MediumEcpmAdId = "medium";
            ads.LowEcpmAdId = "low";
            ads.adUnitIdBanner = "banner";
            // The waterfall on its own; the pace has its own test.
            ads.interstitial_first_seconds = 0.0f;
            ads.interstitial_gap_seconds = 0.0f;
            ads.interstitial_after_first_finish = false;
        });
        engine.register_scene("Menu", [](Engine& e) { e.create_object("Menu"); });
        engine.load_scene("Boot");
        engine.step(0.1f);
    }
    AdsManager& ads() { return *AdsManager::instance; }
};

TEST_F(AdsManagerTest, StartRequestsAllThreeAtOnceAndNothingIsReadyYet) {
    ASSERT_TRUE(AdsManager::instance);
    EXPECT_EQ(service->initialize_count(), 1);
    EXPECT_EQ(service->app_id(), "app");
    EXPECT_TRUE(engine.log().has_line("Request1"));
    EXPECT_TRUE(engine.log().has_line("Request2"));
    EXPECT_TRUE(engine.log().has_line("Request3"));
    // About 0.1 s of the 2 s latency has passed here, so the call finds no loaded ad and returns
    // 0.
    EXPECT_EQ(ads().showInterstitialFakeReward(), 0);
    EXPECT_TRUE(service->shown_units().empty());
    engine.simulate(2.1f, 0.1f);
    EXPECT_EQ(ads().showInterstitialFakeReward(), 1);
    EXPECT_EQ(service->shown_units(), (std::vector<std::string>{"high"}));
    // At most one per call, and a shown ad is not reloaded until the next refresh.
    EXPECT_EQ(ads().showInterstitialFakeReward(), 1);
    EXPECT_EQ(ads().showInterstitialFakeReward(), 1);
    EXPECT_EQ(ads().showInterstitialFakeReward(), 0);
    EXPECT_EQ(service->shown_units(), (std::vector<std::string>{"high", "medium", "low"}));
}

TEST_F(AdsManagerTest, InterstitialsComeAtAPaceAndRewardedAdsWheneverTheyAreReady) {
    ads().interstitial_first_seconds = 120.0f;
    ads().interstitial_gap_seconds = 120.0f;
    ads().interstitial_after_first_finish = true;
    engine.simulate(2.5f, 0.1f); // all three loaded
    struct Step {
        double at;         // game seconds of the request
        bool finish_first; // the level end before asking
        bool rewarded;     // a rewarded request, else an interstitial
        int shown;
        const char* why;
    };
    const Step steps[] = {
        {5.0, false, false, 0, "no level finished yet"},
        {7.1, false, true, 1, "a rewarded ad is never held back"},
        {70.0, true, false, 0, "finished, but in the first two minutes"},
        {124.0, false, false, 0, "two minutes of play, but the rewarded card was 117 s ago"},
        {128.0, false, false, 1, "two minutes after the last card"},
        {133.0, false, true, 1, "a rewarded ad right after an interstitial"},
        {200.0, false, false, 0, "67 s after the rewarded card"},
        {254.0, false, false, 1, "two minutes after it"},
    };
    for (const Step& s : steps) {
        // Keep one ready (a shown one waits for the next refresh otherwise), loaded 2 s later.
        const double wait = s.at - engine.time().time - 2.1;
        if (wait > 0.0) engine.simulate(static_cast<float>(wait), 0.1f);
        ads().interstitialAd1 = service->create_interstitial("high");
        ads().interstitialAd1->load(AdRequest{});
        engine.simulate(2.1f, 0.1f);
        if (s.finish_first) ads().LevelFinished();
        const int shown = s.rewarded ? ads().ShowRewardedAd() : ads().showInterstitialFakeReward();
        EXPECT_EQ(shown, s.shown) << s.why << " (at " << engine.time().time << " s)";
    }
    EXPECT_EQ(service->shown_count(AdFormat::Interstitial), 2);
    EXPECT_EQ(service->shown_count(AdFormat::Rewarded), 2);
    for (const char* why : {"no level finished yet", "too early in the run", "too soon after"})
        EXPECT_TRUE(engine.log().contains(std::string("Interstitial held back: ") + why)) << why;
}

TEST_F(AdsManagerTest, WaterfallSkipsAnUnreadyFirstAdAndLeavesTheThirdReady) {
    engine.simulate(2.1f, 0.1f);
    // Swapping in an ad that was not asked to load makes the first step of the waterfall fail; the
    // call shows the second and stops there.
    ads().interstitialAd1 = service->create_interstitial("high"); // never loaded
    ads().showInterstitial();
    EXPECT_EQ(service->shown_units(), (std::vector<std::string>{"medium"}));
    EXPECT_TRUE(ads().interstitialAd3->is_loaded());
}

TEST_F(AdsManagerTest, RefreshEverySixtySecondsReloadsUnshownAdsAndHoldsWhilePaused) {
    engine.simulate(10.0f, 0.1f);
    EXPECT_TRUE(ads().interstitialAd1->is_loaded());
    const auto before = ads().interstitialAd1;
    engine.set_time_scale(0.0f);
    engine.simulate(120.0f, 0.25f);
    EXPECT_EQ(engine.log().count("Request1"), 1u); // no refresh while the time scale is 0
    engine.set_time_scale(1.0f);
    engine.simulate(50.0f, 0.1f); // 60 s of game time since the first request
    EXPECT_EQ(engine.log().count("Request1"), 2u);
    // An ad never shown is loaded again in place (no new ad in a steady frame), not shown.
    EXPECT_EQ(ads().interstitialAd1, before);
    EXPECT_EQ(before->state(), AdState::Loading);
    EXPECT_EQ(ads().showInterstitialFakeReward(), 0); // the new loads are not in yet
    EXPECT_TRUE(service->shown_units().empty());
}

TEST_F(AdsManagerTest, ASecondControllerIsDestroyedAtCreationAndTheFirstKeepsEverything) {
    engine.simulate(2.1f, 0.1f);
    AdsManager* first = AdsManager::instance.get();
    const auto ad1 = first->interstitialAd1;
    engine.load_scene("Menu");
    engine.step(0.1f);
    engine.load_scene("Boot");
    engine.step(0.1f);
    engine.step(0.1f);
    EXPECT_EQ(AdsManager::instance.get(), first);
    EXPECT_EQ(first->interstitialAd1, ad1);
    EXPECT_EQ(service->initialize_count(), 1);
    // One controller left and one Request1 line together show that the duplicate went away before
    // it asked for ads of its own.
    std::vector<AdsManager*> all;
    engine.find_objects_of_type<AdsManager>(all, true);
    EXPECT_EQ(all.size(), 1u);
    EXPECT_EQ(engine.log().count("Request1"), 1u);
}

TEST_F(AdsManagerTest, ASecondBannerRequestForgetsTheFirstWhichStays) {
    ads().DestroyBannerTopLeft(); // nothing requested yet: nothing happens
    ads().RequestBannerTopLeft();
    const auto first = ads().bannerViewTopLeft;
    EXPECT_EQ(first->position(), AdPosition::Top);
    ads().RequestBannerTopLeft();
    engine.simulate(2.1f, 0.1f);
    EXPECT_EQ(service->visible_banner_count(), 2);
    // Destroys just the banner the field holds now, the second one, so the visible count goes from
    // 2 to 1.
    ads().DestroyBannerTopLeft();
    EXPECT_FALSE(first->is_destroyed());
    EXPECT_TRUE(ads().bannerViewTopLeft->is_destroyed());
    EXPECT_EQ(service->visible_banner_count(), 1);
}

} // namespace
} // namespace siren

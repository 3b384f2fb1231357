/*
 * Checks which interstitial the ad controller shows, when it asks for new ones and what a scene
 * reload does to it, all on simulated time. The fixture gives the ad service a latency of 2 s, so
 * a test steps the engine by 2.1 s to let the requested ads arrive. SetUp loads Boot and steps
 * once, after which the tests reach the controller through AdsManager::instance. They judge it by
 * the service's list of shown units and by how often Request1 was logged.
 */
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
        });
        // Menu holds no controller, so leaving for it and coming back makes Boot create a second
        // one beside the survivor.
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

TEST_F(AdsManagerTest, WaterfallSkipsAnUnreadyFirstAdAndLeavesTheThirdReady) {
    engine.simulate(2.1f, 0.1f);
    // Swapping in an ad that was not asked to load makes the first step of the waterfall fail; the
    // call shows the second and stops there.
    ads().interstitialAd1 = service->create_interstitial("high"); // never loaded
    ads().showInterstitial();
    EXPECT_EQ(service->shown_units(), (std::vector<std::string>{"medium"}));
    EXPECT_TRUE(ads().interstitialAd3->is_loaded());
}

TEST_F(AdsManagerTest, RefreshEverySixtySecondsDropsLoadedAdsAndHoldsWhilePaused) {
    engine.simulate(10.0f, 0.1f);
    EXPECT_TRUE(ads().interstitialAd1->is_loaded());
    // This copy keeps the old ad reachable after the refresh puts a new one in the field.
    const auto before = ads().interstitialAd1;
    engine.set_time_scale(0.0f);
    engine.simulate(120.0f, 0.25f);
    EXPECT_EQ(engine.log().count("Request1"), 1u); // no refresh while the time scale is 0
    engine.set_time_scale(1.0f);
    engine.simulate(50.0f, 0.1f); // 60 s of game time since the first request
    EXPECT_EQ(engine.log().count("Request1"), 2u);
    EXPECT_NE(ads().interstitialAd1, before);
    EXPECT_TRUE(before->is_loaded());                 // dropped unshown, not shown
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

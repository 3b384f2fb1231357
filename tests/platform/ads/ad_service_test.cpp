/*
 * Follows ads from load through show to close on a bare engine. The service creates each ad, and a
 * requested load completes as the engine is stepped past the latency in the settings. The settings
 * also fix the share of loads that fill and whether a shown ad closes at once. The last test turns
 * that off and adds a UI system, because it needs a card with a button to press.
 */
#include "platform/ads/ad_service.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

TEST(AdService, LoadsAfterTheLatencyOnRealTimeAndShowsOnce) {
    Engine engine;
    AdService& ads =
        engine.add_system<AdService>(engine, AdServiceSettings{.latency_seconds = 1.0f});
    auto ad = ads.create_interstitial("unit");
    ad->load(AdRequest{});
    engine.set_time_scale(0.0f); // loading runs on real time, not game time
    // 0.9 s is short of the 1 s latency. The 0.2 s below bring the total to 1.1 s and past it.
    engine.simulate(0.9f, 0.1f);
    EXPECT_FALSE(ad->is_loaded());
    engine.simulate(0.2f, 0.1f);
    EXPECT_TRUE(ad->is_loaded());
    ad->show();
    EXPECT_FALSE(ad->is_loaded());
    EXPECT_EQ(ad->state(), AdState::Closed); // headless: the card closes at once
    // The ad was used up by the first show, so this one must not count as another.
    ad->show();
    EXPECT_EQ(ads.shown_units().size(), 1u);
}

TEST(AdService, FillRateDecidesHowManyLoadsFill) {
    Engine engine;
    AdService& ads = engine.add_system<AdService>(
        engine, AdServiceSettings{.fill_rate = 0.25f, .latency_seconds = 0.0f});
    // Keeps the ads so that their states can be read after the step.
    std::vector<std::shared_ptr<InterstitialAd>> held;
    for (int i = 0; i < 400; ++i) {
        held.push_back(ads.create_interstitial("u"));
        held.back()->load(AdRequest{});
    }
    engine.step(0.1f);
    int filled = 0, failed = 0;
    for (auto& a : held) {
        filled += a->is_loaded();
        failed += a->state() == AdState::Failed;
    }
    // With no latency one step settles every load, so none may still be pending.
    EXPECT_EQ(filled + failed, 400);
    // A quarter of 400 is 100. For independent draws the standard deviation is about 8.7, so 30
    // leaves wide room for chance.
    EXPECT_NEAR(filled, 100, 30);
}

TEST(AdService, BannerIsVisibleOnceLoadedUntilDestroyed) {
    Engine engine;
    AdService& ads =
        engine.add_system<AdService>(engine, AdServiceSettings{.latency_seconds = 0.5f});
    auto banner = ads.create_banner("b", AdSize::banner(), AdPosition::Top);
    EXPECT_EQ(banner->size().width, 320);
    EXPECT_EQ(banner->size().height, 50);
    banner->load(AdRequest{});
    EXPECT_EQ(ads.visible_banner_count(), 0);
    // 0.6 s passes the 0.5 s latency. The banner appears without a call to show.
    engine.simulate(0.6f, 0.1f);
    EXPECT_EQ(ads.visible_banner_count(), 1);
    banner->destroy();
    EXPECT_EQ(ads.visible_banner_count(), 0);
}

} // namespace
} // namespace siren

#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"

namespace siren {
namespace {

TEST(AdService, InAWindowAShownAdStaysOnAFullScreenCardUntilClosed) {
    Engine engine;
    engine.add_system<ui::UiSystem>(engine);
    AdService& ads = engine.add_system<AdService>(
        engine, AdServiceSettings{.latency_seconds = 0.0f, .close_at_once = false});
    auto ad = ads.create_interstitial("unit");
    ad->load(AdRequest{});
    engine.step(0.1f);
    ad->show();
    // The ad counts as showing as soon as show() returns, while the card is looked up after a
    // further step.
    EXPECT_EQ(ads.showing(), ad.get());
    engine.step(0.1f);
    ASSERT_NE(ads.card(), nullptr);
    // Invokes the button's handler directly, so no pointer input is needed.
    ads.card()->transform().find("Close")->game_object().get<ui::Button>()->on_click.invoke();
    engine.step(0.1f);
    engine.step(0.1f);
    EXPECT_EQ(ads.showing(), nullptr);
    EXPECT_EQ(ads.card(), nullptr);
    EXPECT_EQ(ad->state(), AdState::Closed);
}

} // namespace
} // namespace siren

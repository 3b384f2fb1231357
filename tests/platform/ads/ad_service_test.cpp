/*
 * Checks how ads load, show and close when the ad service runs as an engine system. Loading takes
 * the configured latency, so a test calls load, steps the engine past that time and only then
 * calls show. With the default settings a shown ad closes at once; with close_at_once false it
 * stays up as a card built from UI objects, which the later tests read and press. Those tests also
 * cover how long a card refuses to close and what happens to the back key meanwhile.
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
    // Nine steps of 0.1 reach 0.9 seconds, short of the one-second latency; the next two pass it
    // at 1.1, clear of any rounding at exactly 1.0.
    engine.simulate(0.9f, 0.1f);
    EXPECT_FALSE(ad->is_loaded());
    engine.simulate(0.2f, 0.1f);
    EXPECT_TRUE(ad->is_loaded());
    ad->show();
    EXPECT_FALSE(ad->is_loaded());
    EXPECT_EQ(ad->state(), AdState::Closed); // headless: the card closes at once
    // Showing used up the loaded ad, so this second call must not add another entry to
    // shown_units.
    ad->show();
    EXPECT_EQ(ads.shown_units().size(), 1u);
}

TEST(AdService, FillRateDecidesHowManyLoadsFill) {
    Engine engine;
    AdService& ads = engine.add_system<AdService>(
        engine, AdServiceSettings{.fill_rate = 0.25f, .latency_seconds = 0.0f});
    // Holds every ad so that its final state can still be read after the step.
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
    // Each load must have ended one way or the other, with none still pending after one step at
    // zero latency.
    EXPECT_EQ(filled + failed, 400);
    // A quarter of 400 is 100. For independent draws the standard deviation is about 8.7, so a
    // margin of 30 leaves room for chance.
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
    // No show call is needed: passing the 0.5 second latency is enough to make the banner visible.
    engine.simulate(0.6f, 0.1f);
    EXPECT_EQ(ads.visible_banner_count(), 1);
    banner->destroy();
    EXPECT_EQ(ads.visible_banner_count(), 0);
}

} // namespace
} // namespace siren

#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace siren {
namespace {

// Every text on the card, depth first.
void card_texts(Transform& t, std::string& out) {
    // The bar marks where each text ends, so a search for "$0.99|" cannot match a longer text that
    // merely starts the same way.
    if (auto* text = t.game_object().get<ui::Text>()) out += text->text + "|";
    for (Transform* c : t.children())
        card_texts(*c, out);
}

TEST(AdService, InAWindowAShownAdIsAHouseCardThatClosesAfterThreeSecondsByButtonOrBackKey) {
    Engine engine;
    engine.add_system<ui::UiSystem>(engine);
    // In the game's order: the ad service reads the back key at the end of the frame, before
    // the input clears it.
    AdService& ads = engine.add_system<AdService>(
        engine, AdServiceSettings{.latency_seconds = 0.0f, .close_at_once = false});
    Input& input = engine.add_system<Input>();
    int opened = 0;
    HouseAd house;
    house.title = "Neon Drift";
    house.price = "$0.99";
    house.open_store = [&] { ++opened; };
    ads.set_house_ads({house});
    auto ad = ads.create_interstitial("siren-interstitial-high");
    ad->load(AdRequest{});
    // Even with zero latency the load is given a step to complete before show.
    engine.step(0.1f);
    ad->show();
    EXPECT_EQ(ads.showing(), ad.get());
    engine.step(0.1f);
    ASSERT_NE(ads.card(), nullptr);
    std::string texts;
    card_texts(ads.card()->transform(), texts);
    EXPECT_NE(texts.find("Neon Drift|"), std::string::npos) << texts;
    EXPECT_NE(texts.find("$0.99|"), std::string::npos) << texts;
    EXPECT_NE(texts.find("GET IT NOW|"), std::string::npos) << texts;
    EXPECT_EQ(texts.find("siren-"), std::string::npos) << "an ad unit id on screen: " << texts;
    EXPECT_TRUE(engine.log().contains("siren-interstitial-high")) << "it stays in the log";
    // Invoking on_click runs the button's handler directly, without pointer input.
    ads.card()
        ->transform()
        .find("Card/Inner/GetItNow")
        ->game_object()
        .get<ui::Button>()
        ->on_click.invoke();
    EXPECT_EQ(opened, 1);

    // Not closable for three seconds: no close button, and the back key does nothing to it
    // nor reaches the game behind it.
    GameObject& close = ads.card()->transform().find("Close")->game_object();
    EXPECT_FALSE(close.active_self());
    input.feed_key(Key::Escape, true);
    // The raw query still reports the press, while the ordinary one hides it as long as the card
    // holds the back key.
    EXPECT_TRUE(input.back_down_raw());
    EXPECT_FALSE(input.back_down()) << "the back key belongs to the card";
    engine.step(0.1f);
    EXPECT_EQ(ads.showing(), ad.get());
    // Releasing the key lets the Escape fed below count as a new press.
    input.feed_key(Key::Escape, false);
    // With the two earlier steps the card has been up for about 3.2 seconds, past its limit of
    // three.
    engine.simulate(3.0f, 0.1f);
    EXPECT_TRUE(close.active_self());
    input.feed_key(Key::Escape, true);
    engine.step(0.1f);
    EXPECT_EQ(ads.showing(), nullptr) << "the back key closes a card that may close";
    // The ad stops showing in the step that reads the key; the card object is checked after one
    // more.
    engine.step(0.1f);
    EXPECT_EQ(ads.card(), nullptr);
    EXPECT_EQ(ad->state(), AdState::Closed);
    EXPECT_FALSE(input.back_captured());
}

TEST(AdService, ARewardedCardCountsDownFiveSecondsBeforeItCanClose) {
    Engine engine;
    engine.add_system<ui::UiSystem>(engine);
    AdService& ads = engine.add_system<AdService>(
        engine, AdServiceSettings{.latency_seconds = 0.0f, .close_at_once = false});
    auto ad = ads.create_interstitial("unit");
    ad->load(AdRequest{});
    engine.step(0.1f);
    ad->show(AdFormat::Rewarded);
    engine.step(0.1f);
    ASSERT_NE(ads.card(), nullptr);
    // Looks the label up afresh on each call, so it may be used only while a card is up.
    auto timer = [&] {
        return ads.card()->transform().find("Timer/Label")->game_object().get<ui::Text>()->text;
    };
    EXPECT_EQ(timer(), "REWARD IN 5");
    // About 1.5 seconds remain of the five, and the label shows 2 because a started second counts
    // as a whole one.
    engine.simulate(3.5f, 0.1f);
    EXPECT_EQ(timer(), "REWARD IN 2");
    EXPECT_FALSE(ads.can_close());
    // Asking to close too early must leave the ad showing.
    ads.close_if_allowed();
    EXPECT_EQ(ads.showing(), ad.get());
    engine.simulate(1.5f, 0.1f);
    EXPECT_TRUE(ads.can_close());
    EXPECT_EQ(timer(), "REWARD EARNED");
    ads.card()->transform().find("Close")->game_object().get<ui::Button>()->on_click.invoke();
    EXPECT_EQ(ads.showing(), nullptr);
    // The count follows the format passed to show, although the ad came from create_interstitial.
    EXPECT_EQ(ads.shown_count(AdFormat::Rewarded), 1);
    EXPECT_EQ(ads.shown_count(AdFormat::Interstitial), 0);
}

} // namespace
} // namespace siren

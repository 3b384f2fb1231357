/*
 * Covers the free money the menu hands out and the start of the social SDK. Page gifts pay at once
 * and only once, the video gift pays for an ad shown, and the rating and follow rewards arrive
 * after a delay. The tests call the reward methods directly or press the buttons, then read the
 * balance and the stored marks, the links opened through SystemServices and the ads recorded by
 * AdService.
 */
#include "menu/facebook_star_rewarder.h"
#include "menu/fb_init.h"
#include "menu/menu_fixture.h"
#include "menu/qob_gifts.h"
#include "platform/ads/ad_service.h"
#include "platform/social/social_sdk.h"
#include "platform/system/system_services.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

struct Gifts : testkit::MenuScene {
    QOBGifts& gifts() { return *engine.find_object_of_type<QOBGifts>(true); }
    FacebookStarRewarder& rewarder() { return *engine.find_object_of_type<FacebookStarRewarder>(); }
    const std::vector<std::string>& links() {
        return engine.service<SystemServices>().opened_urls();
    }
};

TEST_F(Gifts, EachPageGiftPaysOnceEverAndOpensItsLinkEveryTime) {
    open_menu();
    store.set_int("money", 5000);
    gifts().GetGift(1);
    // Gift 1 is worth 15000 (5000 to 20000), and gift 0 below is worth 50000 (20000 to 70000).
    EXPECT_EQ(store.get_int("money"), 20000);
    EXPECT_EQ(store.get_int("gift_1"), 1);
    ASSERT_EQ(links().size(), 1u);
    EXPECT_EQ(links().back(), GameSettings{}.gift_social);
    gifts().GetGift(1); // before the panel hides the entry: the link again, no money
    EXPECT_EQ(store.get_int("money"), 20000);
    EXPECT_EQ(links().size(), 2u);
    gifts().GetGift(0);
    EXPECT_EQ(store.get_int("money"), 70000);
}

TEST_F(Gifts, AnOddIdIsOnlyMarkedAndTheVideoGiftPaysForAShownAd) {
    open_menu();
    store.set_int("money", 100);
    // An id with no gift behind it still leaves its mark in the store, but brings neither money
    // nor a link.
    gifts().GetGift(7);
    EXPECT_EQ(store.get_int("gift_7"), 1);
    EXPECT_EQ(store.get_int("money"), 100);
    EXPECT_TRUE(links().empty());
    gifts().GetGift(4);
    EXPECT_EQ(store.get_int("money"), 1100);
    EXPECT_EQ(store.get_int("gift_4"), 1);
}

TEST_F(Gifts, TheRefreshHidesTakenGiftsAndKeepsTheVideoGiftWhileAnAdIsThere) {
    open_menu();
    store.set_int("gift_1", 1);
    store.set_int("gift_2", 1);
    press("MenuCanvas/TopBar/Gifts");
    const std::string list = "MenuCanvas/GiftsPanel/Panel/List/";
    EXPECT_FALSE(active(list + "Gift0")); // the website gift is not offered beside the video
    EXPECT_FALSE(active(list + "Gift1"));
    EXPECT_FALSE(active(list + "Gift2"));
    // Gift 3 is the page gift not yet taken, so it stays beside the video gift, and the notice for
    // an empty list stays hidden.
    EXPECT_TRUE(active(list + "Gift3"));
    EXPECT_TRUE(active(list + "Gift4"));
    EXPECT_FALSE(active("MenuCanvas/GiftsPanel/Panel/NoGifts"));
    // Asked whether one is ready, not shown: opening the gifts shows no ad.
    EXPECT_TRUE(engine.service<AdService>().shown_units().empty());
}

struct GiftsNoAds : Gifts {
    // Runs before any menu opens, so no ad is waiting when a test starts.
    GiftsNoAds() { engine.service<AdService>().settings().fill_rate = 0.0f; }
};

TEST_F(GiftsNoAds, NoAdReadyPaysNothingAndWithEverythingTakenTheNoticeStays) {
    open_menu();
    store.set_int("money", 100);
    gifts().GetGift(4);
    EXPECT_EQ(store.get_int("money"), 100);
    // The mark is set although nothing was paid, so for the video gift it is no proof of a
    // payment. It also means that the loop below only has to mark gifts 0 to 3.
    EXPECT_EQ(store.get_int("gift_4"), 1);
    for (int i = 0; i < 4; ++i)
        store.set_int("gift_" + std::to_string(i), 1);
    press("MenuCanvas/TopBar/Gifts");
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(active("MenuCanvas/GiftsPanel/Panel/List/Gift" + std::to_string(i)));
    EXPECT_TRUE(active("MenuCanvas/GiftsPanel/Panel/NoGifts"));
}

TEST_F(Gifts, RatingPaysTenThousandFourSecondsLaterAndOnlyOnceEver) {
    open_menu();
    store.set_int("money", 1234);
    press(testkit::kGarage + "RateIcon");
    EXPECT_TRUE(active("MenuCanvas/RatingPanel"));
    press("MenuCanvas/RatingPanel/Panel/Action");
    EXPECT_FALSE(active(testkit::kGarage + "RateIcon"));
    EXPECT_FALSE(active("MenuCanvas/RatingPanel"));
    rewarder().RewardRating(); // pressed again while it is on its way: still one payment
    // 3.9 and then 0.2 seconds straddle the four-second delay: nothing has changed at 3.9, and
    // everything has at 4.1.
    game.simulate(3.9f);
    EXPECT_EQ(store.get_int("money"), 1234);
    EXPECT_EQ(store.get_int("show_rating"), 0) << "the mark is stored with the money, not before";
    game.simulate(0.2f);
    EXPECT_EQ(store.get_int("money"), 11234);
    EXPECT_EQ(store.get_int("show_rating"), 1);
    EXPECT_EQ(text("MenuCanvas/MoneyPanel/MoneyText"), "11234");
    open_menu();
    EXPECT_FALSE(active(testkit::kGarage + "RateIcon"));
    EXPECT_TRUE(active(testkit::kGarage + "FollowIcon"));
    rewarder().RewardRating(); // however it is reached again, it pays no more
    game.simulate(5.0f);
    EXPECT_EQ(store.get_int("money"), 11234);
}

TEST_F(Gifts, APendingRewardIsPaidWhenTheMenuGoes) {
    open_menu();
    store.set_int("money", 0);
    rewarder().RewardFacebook();
    game.simulate(1.0f);
    // Leaving one second into the delay pays the reward at once instead of dropping it. The five
    // seconds simulated afterwards would reveal a second payment from the original timer.
    game.load(scene_names::kLoadScreen);
    EXPECT_EQ(store.get_int("money"), 10000);
    EXPECT_EQ(store.get_int("show_facebook"), 1);
    game.simulate(5.0f);
    EXPECT_EQ(store.get_int("money"), 10000);
}

TEST_F(Gifts, ASecondSocialStarterIsDestroyedYetActivatesTheApp) {
    game.load(scene_names::kBoot);
    FbInit* first = FbInit::instance.get();
    ASSERT_NE(first, nullptr);
    // A reference to the live list, so the later check sees the new event without asking again.
    const auto& events = engine.service<SocialSdk>().events();
    EXPECT_EQ(events.size(), 1u); // initialised, then activated
    game.load(scene_names::kBoot);
    // One step lets the duplicate's destruction finish before the starters are counted.
    game.engine.step(0.02f);
    EXPECT_EQ(FbInit::instance.get(), first);
    std::vector<FbInit*> all;
    engine.find_objects_of_type(all, true);
    EXPECT_EQ(all.size(), 1u);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_NE(engine.target_frame_rate(), 1000); // the SDK's request does not uncap the game
}

} // namespace
} // namespace siren

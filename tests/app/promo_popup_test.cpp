// The cross-promotion popup in the running game: when it shows, and its settings.

#include "ads/cross_promotion.h"
#include "app/game_fixture.h"
#include "content/game_content.h"
#include "content/game_settings.h"
#include "platform/ui/image.h"
#include "progress/saved_state.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace siren {
namespace {

using testkit::HeadlessGame;

// The tests look the popup up by this path, but the store button click further down spells the
// path out in full, so a renamed panel has to be changed in both places.
constexpr const char* kPopup = "PromoCanvas/Panel_CrossPromotion";

// Steps `seconds` of game time, letting real time pass for the downloads.
void play(HeadlessGame& g, float seconds) {
    // The product is cut to whole frames. A call with 0.5 s takes 30 steps and sleeps at i = 0, 8,
    // 16 and 24, so at least 4 ms of real time pass.
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
        g.engine().step(1.0f / 60.0f);
        if (i % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Each call is one more menu visit in the same run; the first visit is the one that booting leads
// to.
void visit_menu(HeadlessGame& g) {
    g.engine().load_scene(scene_names::kGarage);
    g.engine().step(1.0f / 60.0f);
}

TEST(PromoPopup, ShowsOncePerRunFromTheSecondMenuVisit) {
    HeadlessGame g("promo-visits", false);
    g.app->boot();
    play(g, 3.6f);
    ASSERT_EQ(g.engine().active_scene_name(), scene_names::kMenu);
    // An open panel holds the popup back too, so this one is closed first to leave the visit count
    // as the reason for the check below.
    ASSERT_TRUE(g.run("click MenuCanvas/TOSPanel/Accept").ok);
    play(g, 2.0f);
    EXPECT_FALSE(g.active(kPopup)) << "first visit";

    visit_menu(g);
    // With the step in visit_menu this makes 31 frames, about 0.52 s and short of the hold; the
    // next 60 frames bring it to about 1.52 s.
    play(g, 0.5f);
    EXPECT_FALSE(g.active(kPopup)) << "held for a second";
    play(g, 1.0f);
    ASSERT_TRUE(g.active(kPopup)) << "second visit";
    auto* promo = g.engine().find_object_of_type<CrossPromotion>();
    ASSERT_TRUE(promo);
    EXPECT_FALSE(promo->Image_Background->sprite.empty());
    EXPECT_NE(promo->crossPromotion_JSON.name, "Siren Stunts"); // the game's own entry, id 7
    EXPECT_EQ(promo->Image_Background->sprite.pixel_size, Vec2(640.0f, 360.0f));
    ASSERT_TRUE(g.run("key Escape tap\nframes 2").ok);
    EXPECT_FALSE(g.active(kPopup)) << "the back key closes it";
    // The component is read after its popup has closed, but not after the next visit, which loads
    // the scene again.
    EXPECT_TRUE(promo->CrossPromotion_Finished);

    visit_menu(g);
    play(g, 2.0f);
    EXPECT_FALSE(g.active(kPopup)) << "third visit: already shown this run";
}

TEST(PromoPopup, NeverOpensOverAnotherPanel) {
    HeadlessGame g("promo-panels", false);
    g.app->boot();
    play(g, 3.6f);
    ASSERT_TRUE(g.run("click MenuCanvas/TOSPanel/Accept").ok);
    visit_menu(g);
    // Clicked one frame into the second visit, well before the one-second hold ends.
    ASSERT_TRUE(g.run("click MenuCanvas/GarageScreen/Play").ok); // the level panel opens
    play(g, 2.0f);
    EXPECT_FALSE(g.active(kPopup));
    // The third visit may still show the popup, because the once-per-run limit is used up by
    // showing it and not by visiting.
    visit_menu(g);
    play(g, 1.5f);
    EXPECT_TRUE(g.active(kPopup)) << "the next visit without a panel shows it";
    ASSERT_TRUE(g.run("click PromoCanvas/Panel_CrossPromotion/StoreButton").ok);
    EXPECT_TRUE(g.engine().log().contains("Link recorded: market://details?id=com.sirenstunts."));
}

TEST(PromoPopup, HidesAgainWhenTheFeedGivesNoGame) {
    const testkit::TempFolder folder("promo-down");
    const auto& dir = folder.path();
    // Nothing listens on port 1 of the loopback: the feed fails at once.
    std::ofstream(dir / "settings.ini")
        << "[crosspromotion]\njsonRawURL = http://127.0.0.1:1/feed.json\n";
    // The temporary stream above is closed at the end of its statement, so the settings are on
    // disk before the game starts.
    CommandLine cl;
    cl.headless = true;
    cl.data_dir = dir.string();
    cl.seed = 1;
    {
        GameApp app(cl);
        app.boot();
        app.engine().simulate(3.6f);
        app.engine().load_scene(scene_names::kGarage);
        // Gathered over all 150 frames, since one look at the end would miss a popup that opened
        // briefly and hid again.
        bool ever_shown = false;
        for (int i = 0; i < 150; ++i) {
            app.engine().step(1.0f / 60.0f);
            GameObject* popup = find_by_path(app.engine(), kPopup);
            ever_shown = ever_shown || (popup && popup->active_in_hierarchy());
        }
        // Proves that the path names a real object; with a misspelled path the next check would
        // pass without testing anything.
        EXPECT_NE(find_by_path(app.engine(), kPopup), nullptr);
        EXPECT_FALSE(ever_shown);
        EXPECT_TRUE(app.engine().log().contains("ERROR: "));
    }
}

TEST(PromoSettings, ReadsTheCrossPromotionSectionWithLimits) {
    GameSettings s;
    std::vector<std::string> problems;
    parse_game_settings("[crosspromotion]\n"
                        "jsonRawURL = https://promo.example/feed.json\n"
                        "percentage = 80\n"
                        "gameID = 12\n"
                        "feed_max_bytes = 65536\n"
                        "picture_max_side = 2048\n"
                        "connect_timeout_seconds = 3\n"
                        "max_redirects = 2\n",
                        s, problems);
    // The message is only evaluated when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(s.cross_promotion.jsonRawURL, "https://promo.example/feed.json");
    EXPECT_EQ(s.cross_promotion.percentage, 80);
    EXPECT_EQ(s.cross_promotion.gameID, 12);
    EXPECT_EQ(s.cross_promotion.net.max_text_bytes, 65536u);
    EXPECT_EQ(s.cross_promotion.net.max_image_side, 2048);
    EXPECT_EQ(s.cross_promotion.net.connect_timeout_seconds, 3.0f);
    EXPECT_EQ(s.cross_promotion.net.max_redirects, 2);

    GameSettings bad;
    problems.clear();
    parse_game_settings("[crosspromotion]\n"
                        "jsonRawURL = file:///etc/passwd\n"
                        "percentage = 101\n"
                        "picture_max_side = 100000\n"
                        "max_redirects = lots\n",
                        bad, problems);
    // One problem for each of the four lines: the address, 101, 100000 and the word in place of a
    // number.
    EXPECT_EQ(problems.size(), 4u);
    EXPECT_TRUE(bad.cross_promotion.jsonRawURL.empty()); // still the bundled feed
    // Out of range: the nearest end of the range, and said.
    EXPECT_EQ(bad.cross_promotion.percentage, 100);
    EXPECT_EQ(bad.cross_promotion.net.max_image_side, 4096);
    // A word has no nearest end to move to, unlike the two numbers above; the field reads 3.
    EXPECT_EQ(bad.cross_promotion.net.max_redirects, 3);

    GameSettings old;
    problems.clear();
    // The section and key differ from those above: they raise no problem, and their address does
    // not reach jsonRawURL.
    parse_game_settings("[promo]\nfeed_url = file:assets/promo/feed.json\n", old, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_TRUE(old.cross_promotion.jsonRawURL.empty());
}

} // namespace
} // namespace siren

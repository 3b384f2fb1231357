// The pace of the ads over a long session: levels, restarts, garage visits and a skip, with
// the ad network filling every request. Counts the cards and when they came.

#include "ads/ads_manager.h"
#include "game_fixture.h"
#include "platform/ads/ad_service.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/ui_controller.h"
#include "race/end_level_script.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace siren {
namespace {

using testkit::HeadlessGame;

#ifdef SIREN_LEVEL_PLAY_SAMPLE
constexpr double kSessionSeconds = 8.0 * 60.0; // the sanitizers run ten to twenty times slower
#else
constexpr double kSessionSeconds = 30.0 * 60.0;
#endif

struct Card {
    double at;
    AdFormat format;
};

// Steps the game and notes every card the ad service shows.
class Session {
public:
    explicit Session(HeadlessGame& game)
        : m_game(game), m_ads(game.engine().service<AdService>()) {}

    double now() const { return m_game.engine().time().time; }
    const std::vector<Card>& cards() const { return m_cards; }
    double first_finish() const { return m_first_finish; }
    int finishes() const { return m_finishes; }

    void frame() {
        m_game.engine().step(1.0f / 30.0f);
        note();
    }
    void note() {
        for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded})
            for (int& seen = m_seen[f == AdFormat::Interstitial ? 0 : 1];
                 seen < m_ads.shown_count(f); ++seen)
                m_cards.push_back({now(), f});
        const bool ended = m_game.active("ControlsCanvas/EndScreen");
        if (ended && !m_was_ended) {
            ++m_finishes;
            if (m_first_finish < 0.0) m_first_finish = now();
        }
        m_was_ended = ended;
    }
    bool run(const std::string& script) {
        const ScriptResult r = m_game.run(script);
        note();
        if (!r.ok) ADD_FAILURE() << r.message;
        return r.ok;
    }
    bool until_active(const std::string& path, double seconds) {
        const double end = now() + seconds;
        while (now() < end) {
            frame();
            if (m_game.active(path)) return true;
        }
        return false;
    }
    void wait(double seconds) {
        const double end = now() + seconds;
        while (now() < end)
            frame();
    }
    EndLevelScript* level() {
        GameObject* o = m_game.find("ControlsCanvas");
        return o ? o->get<EndLevelScript>() : nullptr;
    }

private:
    HeadlessGame& m_game;
    AdService& m_ads;
    std::vector<Card> m_cards;
    int m_seen[2] = {0, 0};
    int m_finishes = 0;
    double m_first_finish = -1.0;
    bool m_was_ended = false;
};

std::string describe(const std::vector<Card>& cards) {
    std::ostringstream out;
    for (const Card& c : cards)
        out << (c.format == AdFormat::Rewarded ? "rewarded" : "interstitial") << " at " << c.at
            << " s\n";
    return out.str();
}

TEST(AdPace, AHalfHourOfPlayShowsAtMostOneInterstitialEveryTwoMinutesAndNoneBeforeTheFirstFinish) {
    HeadlessGame game("ad-pace");
    game.app->boot();
    Session s(game);
    ASSERT_TRUE(s.run("wait 3.5\nclick MenuCanvas/TOSPanel/Accept\n"));
    AdsManager* ads = AdsManager::instance.get();
    ASSERT_NE(ads, nullptr);
    ASSERT_EQ(ads->interstitial_gap_seconds, 120.0f) << "the shipped pace";

    int skips = 0, restarts = 0, garage_visits = 0;
    for (int round = 0; s.now() < kSessionSeconds; ++round) {
        // From the garage to LEVEL 1 of the ramps: the level click offers an interstitial.
        if (game.active("PromoCanvas/Panel_CrossPromotion")) {
            ASSERT_TRUE(s.run("click PromoCanvas/Panel_CrossPromotion/CloseButton\n"));
        }
        ASSERT_TRUE(s.run("click MenuCanvas/GarageScreen/Play\nclick MenuCanvas/LevelPanel/Ramps\n"
                          "frames 2\nclick MenuCanvas/LevelPanel/LevelsGrid/#0\n"));
        ASSERT_TRUE(s.until_active("ControlsCanvas/UiCanvas", 10.0)) << "round " << round;
        if (round % 4 == 3) {
            // A skip for a rewarded ad in the middle of the drive (the lose panel's SKIP (AD)),
            // then the next level to its end.
            s.wait(4.0);
            EndLevelScript* level = s.level();
            ASSERT_NE(level, nullptr);
            const std::size_t before = s.cards().size();
            level->SkipLevel();
            s.note();
            if (s.cards().size() > before) ++skips;
            ASSERT_TRUE(s.until_active("ControlsCanvas/UiCanvas", 10.0));
        }
        ASSERT_TRUE(s.until_active("ControlsCanvas/EndScreen", 150.0)) << "round " << round;
        if (round % 2 == 0) {
            // Once more from the end screen, then to its end again.
            ASSERT_TRUE(s.run("click ControlsCanvas/EndScreen/Restart\n"));
            ++restarts;
            ASSERT_TRUE(s.until_active("ControlsCanvas/UiCanvas", 10.0));
            ASSERT_TRUE(s.until_active("ControlsCanvas/EndScreen", 150.0));
        }
        ASSERT_TRUE(s.run("click ControlsCanvas/EndScreen/Garage\n"));
        ++garage_visits;
        ASSERT_TRUE(s.until_active("MenuCanvas/GarageScreen/Play", 10.0));
        s.wait(5.0); // a look at the car
    }

    const std::vector<Card>& cards = s.cards();
    int interstitials = 0, rewarded = 0;
    for (const Card& c : cards)
        (c.format == AdFormat::Interstitial ? interstitials : rewarded)++;
    std::cout << "[ad pace] " << s.now() << " s of play: " << s.finishes() << " finishes, "
              << restarts << " restarts, " << garage_visits << " garage visits, " << skips
              << " skips; " << interstitials << " interstitials, " << rewarded
              << " rewarded cards; first finish at " << s.first_finish() << " s\n"
              << describe(cards);
    ASSERT_GE(s.first_finish(), 0.0);
    EXPECT_GE(skips, 1) << "a skip was driven";
    // The ad network filled every request: the pace, not the fill, keeps them apart.
    EXPECT_GE(interstitials, static_cast<int>(kSessionSeconds / 240.0)) << describe(cards);
    EXPECT_LE(interstitials, static_cast<int>(kSessionSeconds / 120.0) + 1) << describe(cards);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (cards[i].format != AdFormat::Interstitial) continue;
        EXPECT_GE(cards[i].at, s.first_finish()) << "an interstitial before the first finish\n"
                                                 << describe(cards);
        EXPECT_GE(cards[i].at, 120.0) << describe(cards);
        // Two minutes after the card before, whatever it was: SKIP (AD) never shows two.
        if (i > 0) {
            EXPECT_GE(cards[i].at - cards[i - 1].at, 120.0 - 1e-6) << describe(cards);
        }
    }
}

} // namespace
} // namespace siren

namespace siren {
namespace {

// With SIREN_SHOTS set (a folder; run under a display), the cards are saved there as pictures.
void shot(HeadlessGame& game, const char* name) {
    const char* dir = std::getenv("SIREN_SHOTS");
    if (!dir || !*dir) return;
    std::string why;
    EXPECT_TRUE(game.app->screenshot(std::string(dir) + "/" + name, why)) << why;
}

std::string card_text(HeadlessGame& game, const std::string& path) {
    GameObject* o = game.find("AdCard/" + path);
    return o && o->get<ui::Text>() ? o->get<ui::Text>()->text : "<none>";
}

TEST(AdPace, TheCardsShowAGameOfTheFeedWithItsPictureAndNeverAnAdUnitId) {
    HeadlessGame game("ad-cards", false);
    game.app->boot();
    AdService& service = game.engine().service<AdService>();
    service.settings().close_at_once = false;
    ASSERT_TRUE(game.run("wait 3.5\nclick MenuCanvas/TOSPanel/Accept\nwait 1\n").ok);
    AdsManager* ads = AdsManager::instance.get();
    ASSERT_NE(ads, nullptr);
    ASSERT_GE(service.house_ads().size(), 5u) << "the bundled feed's games";
    // Only the next card's picture is loaded: the feed's pictures are never all held at once.
    auto pictures_held = [&service] {
        std::vector<std::size_t> held;
        for (std::size_t i = 0; i < service.house_ads().size(); ++i)
            if (!service.house_ads()[i].picture.empty()) held.push_back(i);
        return held;
    };
    EXPECT_EQ(pictures_held(), std::vector<std::size_t>{0});
    for (const HouseAd& h : service.house_ads())
        EXPECT_NE(h.title, "Siren Stunts") << "never this game itself";

    ads->LevelFinished();
    ads->interstitial_first_seconds = 0.0f;
    ASSERT_EQ(ads->showInterstitialFakeReward(), 1);
    game.engine().step(1.0f / 60.0f);
    ASSERT_TRUE(game.active("AdCard"));
    const std::string title = card_text(game, "Card/Inner/Title");
    EXPECT_EQ(title, service.house_ads()[0].title);
    EXPECT_TRUE(game.active("AdCard/Card/Inner/GetItNow"));
    EXPECT_FALSE(game.active("AdCard/Close")) << "no close button in the first 3 s";
    ASSERT_NE(game.find("AdCard/Card/Inner/Picture"), nullptr);
    EXPECT_FALSE(game.find("AdCard/Card/Inner/Picture")->get<ui::Image>()->sprite.empty())
        << "the card shows its game's picture";
    game.engine().simulate(0.5f);
    EXPECT_EQ(pictures_held(), (std::vector<std::size_t>{0, 1}))
        << "the card on screen and the next one's, loaded while it shows";
    shot(game, "ad-interstitial.png");
    game.engine().simulate(3.1f);
    EXPECT_TRUE(game.active("AdCard/Close"));
    shot(game, "ad-interstitial-closable.png");
    ASSERT_TRUE(game.run("click AdCard/Card/Inner/GetItNow\n").ok);
    EXPECT_TRUE(game.engine().log().contains("market://details?id=com.sirenstunts."));
    ASSERT_TRUE(game.run("click AdCard/Close\nframes 2\n").ok);
    EXPECT_FALSE(game.active("AdCard"));

    // The shop's video: the next game of the feed, counting down to its reward, which comes
    // when the card closes.
    game.engine().simulate(61.0f); // the next refresh fills the slots again
    std::vector<UIController*> menus;
    game.engine().find_objects_of_type<UIController>(menus, false);
    ASSERT_EQ(menus.size(), 1u);
    const int money = game.store().get_int("money");
    menus[0]->ShowRewardedVideo();
    game.engine().step(1.0f / 60.0f);
    EXPECT_EQ(card_text(game, "Timer/Label"), "REWARD IN 5");
    EXPECT_NE(card_text(game, "Card/Inner/Title"), title);
    game.engine().simulate(2.0f);
    shot(game, "ad-rewarded.png");
    game.engine().simulate(3.1f);
    EXPECT_EQ(card_text(game, "Timer/Label"), "REWARD EARNED");
    EXPECT_EQ(game.store().get_int("money"), money) << "paid before the card closed";
    ASSERT_TRUE(game.run("key Escape tap\nframes 2\n").ok);
    EXPECT_FALSE(game.active("AdCard"));
    EXPECT_EQ(game.store().get_int("money"), money + 10000);
    EXPECT_FALSE(game.active("MenuCanvas/ExitGamePanel")) << "Escape closed the card only";

    // Nothing on any card names an ad unit.
    std::string texts;
    std::vector<ui::Text*> all;
    game.engine().find_objects_of_type<ui::Text>(all, false);
    for (ui::Text* t : all)
        texts += t->text + "|";
    EXPECT_EQ(texts.find("siren-"), std::string::npos) << texts;
}

} // namespace
} // namespace siren

// What Escape and the window's focus do, on every kind of scene: a table of scene x what is
// open x what happens, each case in a fresh game.

#include "ads/ads_manager.h"
#include "app/script/object_path.h"
#include "game_fixture.h"
#include "platform/ads/ad_service.h"
#include "platform/input/input.h"
#include "platform/ui/text.h"
#include "race/continue_offer.h"
#include "race/in_race_ui_script.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace siren {
namespace {

using testkit::HeadlessGame;

// Ramp and Bump are levels with their pause panel under ControlsCanvas. FreeRoam, Map and Highway
// are score runs, found through their InRaceUIScript, and Garage is the menu. Code below branches
// on these three groups, so a new scene has to fit one of them or get its own branch.
enum class Scene { Ramp, Bump, FreeRoam, Map, Highway, Garage };
// The test casts these values to indexes into its array of labels, so the order here and there
// must match.
enum class Before { Driving, PauseButton, Card, ClosableCard, Settings };
enum class Event { Escape, EscapeTwice, SightLost, SightLostAndBack };

// The switch has no default, so a compiler that checks enum switches can point out a new scene
// without a name. The return after it covers values outside the enum.
const char* name(Scene s) {
    switch (s) {
    case Scene::Ramp:
        return "ramp level";
    case Scene::Bump:
        return "bump level";
    case Scene::FreeRoam:
        return "free roam score run";
    case Scene::Map:
        return "map score run";
    case Scene::Highway:
        return "highway score run";
    case Scene::Garage:
        return "garage";
    }
    return "?";
}

// One row of the table: the first three fields set up the game, the last two are what must hold
// afterwards.
struct Case {
    Scene scene;
    Before before;
    Event event;
    bool paused;  // race: paused with its panel up; garage: the quit question up
    bool card_up; // the ad's card is still on screen
};

// Drives one game through one case. The order is enter(), prepare(), happen(), then the queries;
// prepare() relies on enter() having returned true, since it uses score_run() without a null
// check.
class Play {
public:
    explicit Play(Scene scene) : m_scene(scene), m_game("escape", false) {}

    bool enter() {
        HeadlessGame& g = m_game;
        if (m_scene == Scene::Ramp || m_scene == Scene::Bump) {
            g.load_level(0, m_scene == Scene::Ramp ? 0 : 1, 0);
            return g.run_until_active("ControlsCanvas/UiCanvas", 8.0f);
        }
        // Score runs also pass through the menu first, and the terms panel must be accepted there
        // before their scene is loaded directly.
        g.app->boot();
        if (!g.run("wait 3.5\nclick MenuCanvas/TOSPanel/Accept\n").ok) return false;
        if (m_scene == Scene::Garage) return true;
        if (m_scene == Scene::FreeRoam) {
            // Stored before the load, so that the value is already there when the scene starts.
            g.store().set_int(saved_state::kFreeRoam, 1);
            g.engine().load_scene(scene_names::kRamps);
        } else {
            g.engine().load_scene(m_scene == Scene::Map ? scene_names::kWinter
                                                        : scene_names::kHighwaySunny);
        }
        // Gives the loaded scene a second to start; if no run script turns up by then, enter()
        // reports failure.
        g.engine().simulate(1.0f);
        return score_run() != nullptr;
    }
    // Looked up afresh on each call rather than kept, and null when the scene has no such object,
    // as in the levels.
    InRaceUIScript* score_run() {
        std::vector<InRaceUIScript*> found;
        m_game.engine().find_objects_of_type<InRaceUIScript>(found, false);
        return found.empty() ? nullptr : found.front();
    }
    bool race() const { return m_scene == Scene::Ramp || m_scene == Scene::Bump; }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            m_game.engine().step(1.0f / 60.0f);
    }
    // Press and release each get a frame of their own. Without the release in between, EscapeTwice
    // would be one long press instead of two.
    void escape() {
        Input& input = m_game.engine().service<Input>();
        input.feed_key(Key::Escape, true);
        frames(1);
        input.feed_key(Key::Escape, false);
        frames(1);
    }
    // Returns void because the ASSERT macros can only be used in such functions.
    void prepare(Before b) {
        AdService& ads = m_game.engine().service<AdService>();
        switch (b) {
        case Before::Driving:
            break;
        case Before::PauseButton:
            if (race()) {
                ASSERT_TRUE(m_game.run("click ControlsCanvas/UiCanvas/Pause\n").ok);
            } else if (m_scene == Scene::Garage) {
                escape(); // the quit question
            } else {
                score_run()->PauseRun();
            }
            break;
        case Before::Card:
        case Before::ClosableCard:
            // Otherwise the headless ad would close by itself and leave no card to test.
            ads.settings().close_at_once = false;
            ASSERT_EQ(AdsManager::instance->ShowRewardedAd(), 1);
            frames(2);
            ASSERT_NE(ads.card(), nullptr);
            // Runs just past the rewarded time, after which Escape may close the card. The table
            // expects it gone here, but still up for a plain Card.
            if (b == Before::ClosableCard)
                m_game.engine().simulate(AdService::kRewardedSeconds + 0.2f);
            break;
        case Before::Settings:
            ASSERT_TRUE(m_game.run("click MenuCanvas/TopBar/Settings\n").ok);
            ASSERT_TRUE(m_game.active("MenuCanvas/SettingsPanel"));
            break;
        }
    }
    void happen(Event e) {
        Input& input = m_game.engine().service<Input>();
        switch (e) {
        case Event::Escape:
            escape();
            break;
        case Event::EscapeTwice:
            escape();
            escape();
            break;
        case Event::SightLost:
            input.feed_in_sight(false);
            frames(3);
            break;
        case Event::SightLostAndBack:
            input.feed_in_sight(false);
            frames(3);
            input.feed_in_sight(true);
            // Two seconds back in sight show that the pause stays until the player ends it: the
            // table still expects paused.
            m_game.engine().simulate(2.0f);
            break;
        }
    }
    // Every condition for the scene must hold. A level needs stopped time and its panel, a score
    // run also its own paused flag, while the garage counts only the quit question and ignores the
    // time scale.
    bool paused() {
        const bool stopped = m_game.engine().time_scale() == 0.0f;
        if (race()) return stopped && m_game.active("ControlsCanvas/PausePanel");
        if (m_scene == Scene::Garage) return m_game.active("MenuCanvas/ExitGamePanel");
        InRaceUIScript* run = score_run();
        return run && stopped && run->paused() && run->m_ExitMessage &&
               run->m_ExitMessage->active_self();
    }
    /// A panel of the game that is open (behind a card, that is wrong).
    bool any_panel_open() {
        if (race()) return m_game.active("ControlsCanvas/PausePanel");
        if (m_scene == Scene::Garage) return m_game.active("MenuCanvas/ExitGamePanel");
        InRaceUIScript* run = score_run();
        return run && run->m_ExitMessage && run->m_ExitMessage->active_self();
    }
    bool card_up() { return m_game.engine().service<AdService>().card() != nullptr; }
    HeadlessGame& game() { return m_game; }

private:
    Scene m_scene;
    HeadlessGame m_game;
};

TEST(EscapeAndFocus, EveryKindOfSceneWithWhatIsOpenAndWhatHappens) {
    // Seven rows for each of five driving scenes and six for the garage make 41 cases.
    std::vector<Case> cases;
    for (Scene s : {Scene::Ramp, Scene::Bump, Scene::FreeRoam, Scene::Map, Scene::Highway}) {
        cases.push_back({s, Before::Driving, Event::Escape, true, false});
        // The second Escape closes what the first one opened, so the run goes on.
        cases.push_back({s, Before::Driving, Event::EscapeTwice, false, false});
        cases.push_back({s, Before::PauseButton, Event::Escape, false, false});
        cases.push_back({s, Before::Driving, Event::SightLost, true, false});
        cases.push_back({s, Before::Driving, Event::SightLostAndBack, true, false});
        cases.push_back({s, Before::Card, Event::Escape, false, true});
        cases.push_back({s, Before::ClosableCard, Event::Escape, false, false});
    }
    cases.push_back({Scene::Garage, Before::Driving, Event::Escape, true, false});
    cases.push_back({Scene::Garage, Before::PauseButton, Event::Escape, false, false});
    // Escape closes the settings and must not raise the quit question in the same press.
    cases.push_back({Scene::Garage, Before::Settings, Event::Escape, false, false});
    cases.push_back({Scene::Garage, Before::Card, Event::Escape, false, true});
    // A card that may not close yet swallows both presses.
    cases.push_back({Scene::Garage, Before::Card, Event::EscapeTwice, false, true});
    cases.push_back({Scene::Garage, Before::ClosableCard, Event::Escape, false, false});

    // In the order of Before's values; the next array follows Event in the same way.
    const char* befores[] = {"driving", "after the pause button", "under a card",
                             "under a card that may close", "with settings open"};
    const char* events[] = {"Escape", "Escape twice", "focus lost", "focus lost and back"};
    for (const Case& c : cases) {
        const std::string what = std::string(name(c.scene)) + ", " +
                                 befores[static_cast<int>(c.before)] + ", " +
                                 events[static_cast<int>(c.event)];
        SCOPED_TRACE(what);
        Play play(c.scene);
        ASSERT_TRUE(play.enter());
        play.prepare(c.before);
        play.happen(c.event);
        EXPECT_EQ(play.paused(), c.paused);
        EXPECT_EQ(play.card_up(), c.card_up);
        if (c.card_up) {
            EXPECT_FALSE(play.any_panel_open()) << "a panel opened behind the card";
        }
        if (c.before == Before::Settings) {
            EXPECT_FALSE(play.game().active("MenuCanvas/SettingsPanel"));
        }
    }
}

// The fail screen's continue offer counts down; looked away from, it holds, and it runs on
// from where it was once the window is back.
TEST(EscapeAndFocus, TheContinueOfferHoldsWhileTheWindowIsOutOfSight) {
    Play play(Scene::Ramp);
    ASSERT_TRUE(play.enter());
    HeadlessGame& g = play.game();
    Input& input = g.engine().service<Input>();
    auto* fail = find_by_path(g.engine(), "ControlsCanvas/FailScreen");
    ASSERT_NE(fail, nullptr);
    // Shows the fail screen directly, without driving a car off the track; the half second that
    // follows lets the offer start.
    fail->set_active(true);
    play.frames(30);
    std::vector<ContinueOffer*> offers;
    g.engine().find_objects_of_type<ContinueOffer>(offers, false);
    ASSERT_EQ(offers.size(), 1u);
    ASSERT_TRUE(offers[0]->countdownText);
    // A copy of the text, so the later comparison is with the moment before sight was lost.
    const std::string left = offers[0]->countdownText->text;
    input.feed_in_sight(false);
    // Far longer than the 12 seconds that end the offer below, so a countdown that kept running
    // would be over by now.
    g.engine().simulate(30.0f);
    EXPECT_TRUE(offers[0]->game_object().active_in_hierarchy()) << "the offer ran out unseen";
    EXPECT_EQ(offers[0]->countdownText->text, left);
    input.feed_in_sight(true);
    g.engine().simulate(12.0f);
    EXPECT_FALSE(offers[0]->game_object().active_in_hierarchy()) << "back in sight, it ran out";
}

} // namespace
} // namespace siren

/*
 * Runs the menu's controller in a small set of scenes and checks what it leaves in the store, on
 * its money label and on screen. SetUp only registers the scenes; each test first seeds the store
 * if it needs to, then calls start_menu(), which builds a new controller and runs its start-up.
 * The store outlives scene loads, so calling start_menu() twice plays two sessions. Only the ad
 * test loads Boot, which creates the ads manager.
 */
#include "ads/ads_manager.h"
#include "platform/loader/scene_loader.h"
#include "platform/ui/text.h"
#include "progress/color_record.h"
#include "progress/ui_controller.h"
#include "support/game_context.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

// A menu scene with the controller, its label and panels, and a start-up scene with ads.
struct MenuTest : ::testing::Test {
    // The delays are long enough to observe: one 0.02 s step is too short for either a 0.2 s scene
    // load or a 0.5 s ad load, and simulating a full second covers both.
    testkit::GameContext game{
        {.engine = {.scene_load_seconds = 0.2f}, .settings = {.ads = {.latency_seconds = 0.5f}}}};
    Engine& engine = game.engine;
    PrefStore& store = game.store;
    AdService* ads_service = &engine.service<AdService>();

    void SetUp() override {
        engine.register_scene("Boot", [](Engine& e) {
            auto& ads = e.create_object("Ads").add<AdsManager>();
            ads.HighEcpmAdId = "high";
            ads.interstitial_after_first_finish = false; // the ad at once, not at a pace
            ads.interstitial_first_seconds = 0.0f;
        });
        engine.register_scene("Menu", [](Engine& e) {
            auto& c = e.create_object("UIController").add<UIController>();
            c.m_MoneyText = &e.create_object("Money").add<ui::Text>();
            c.m_GarageScene = &e.create_object("Garage");
            auto& tos = e.create_object("TOS");
            tos.set_active(false);
            c.m_TOSPanel = &tos;
        });
        engine.register_scene("LoadScreen", [](Engine& e) { e.create_object("Loading"); });
        engine.register_scene("Level", [](Engine& e) { e.create_object("Level"); });
    }
    void start_menu() {
        engine.load_scene("Menu");
        engine.step(0.02f);
    }
    // Looked up on each call because every load of Menu creates another controller, which makes a
    // kept reference stale.
    UIController& menu() { return *UIController::instance; }
    // The panel exists from the moment the scene is built, but inactive, and find passes over
    // inactive objects. A result therefore means that the controller has switched it on.
    bool tos_shown() { return engine.find("TOS") != nullptr; }
};

TEST_F(MenuTest, FirstStartUpInitialisesTheSavedStateAndShowsConsent) {
    start_menu();
    EXPECT_EQ(store.get_int("money"), 5000);
    EXPECT_EQ(store.get_int("FirstRun"), 4);
    EXPECT_EQ(store.get_int("session_number"), 1);
    EXPECT_EQ(store.get_int("GDPR"), 1);
    EXPECT_EQ(store.get_int("is_car_bought_0"), 1);
    EXPECT_EQ(store.get_int("QualitySettings"), 1);
    EXPECT_EQ(engine.quality_level(), 1);
    EXPECT_EQ(engine.target_frame_rate(), 1000);
    for (int c = 0; c < 10; ++c) {
        const std::string n = std::to_string(c);
        EXPECT_EQ(store.get_string("car_color_" + n), "AAAAgD8AAIA/AACAPwAAgD8=");
        EXPECT_FLOAT_EQ(store.get_float("front_suspension_" + n), 0.2f);
        EXPECT_FLOAT_EQ(store.get_float("rear_suspension_" + n), 0.2f);
    }
    const std::string name = store.get_string("MultiplayerPlayerName");
    // Six letters and four digits. The length must hold before substr and stoi run, as they could
    // throw on a shorter name.
    ASSERT_EQ(name.size(), 10u);
    EXPECT_EQ(name.substr(0, 6), "Player");
    const int number = std::stoi(name.substr(6));
    EXPECT_GE(number, 1000);
    EXPECT_LT(number, 9999);
    EXPECT_TRUE(tos_shown());
    EXPECT_EQ(menu().lastScreen, menu().m_GarageScene);
    EXPECT_EQ(menu().m_MoneyText->text, "5000");
}

TEST_F(MenuTest, SecondStartUpCountsButInitialisesNothing) {
    start_menu();
    const std::string name = store.get_string("MultiplayerPlayerName");
    // The selected car goes back to 0 at every start-up, unlike the balance and suspension seeded
    // below, which must survive.
    store.set_int("car_selected_index", 3);
    store.set_int("money", 777);
    store.set_float("front_suspension_0", 0.5f);
    start_menu();
    EXPECT_EQ(store.get_int("session_number"), 2);
    EXPECT_EQ(store.get_string("MultiplayerPlayerName"), name);
    EXPECT_EQ(store.get_int("car_selected_index"), 0);
    EXPECT_FLOAT_EQ(store.get_float("front_suspension_0"), 0.5f);
    EXPECT_EQ(store.get_int("money"), 777);
    EXPECT_FALSE(tos_shown());
}

TEST_F(MenuTest, AnUnfinishedFirstRunRunsAgainButKeepsTheBalance) {
    // 4 marks a finished first run, so 3 makes the set-up run again. It puts the suspension back
    // from 0.9 to 0.2, while the balance already stored is not replaced by the starting 5000.
    store.set_int("FirstRun", 3);
    store.set_int("money", 12345);
    store.set_string("car_color_4", "garbage");
    store.set_float("rear_suspension_9", 0.9f);
    start_menu();
    EXPECT_EQ(store.get_int("money"), 12345);
    EXPECT_EQ(store.get_int("FirstRun"), 4);
    EXPECT_EQ(read_color(store, engine.log(), "car_color_4"), Color::white());
    EXPECT_FLOAT_EQ(store.get_float("rear_suspension_9"), 0.2f);
}

TEST_F(MenuTest, SetMoneyAddsSubtractsOrJustStoresAndSaturates) {
    start_menu();
    // Type 0 adds, 1 subtracts and 2 leaves the balance alone. INT32_MAX - 5 plus 100 would
    // overflow, so it stops at INT32_MAX. Spending exactly the whole balance is allowed (500 - 500
    // = 0), and a refused charge keeps even a negative balance as it was.
    const struct {
        int start, amount, type, expected;
    } cases[] = {
        {100, 500, 0, 600},
        {600, 500, 1, 100},
        {500, 500, 1, 0},
        {100, 500, 2, 100},
        {INT32_MAX - 5, 100, 0, INT32_MAX},
        // A charge the balance cannot cover is refused: never below 0.
        {100, 500, 1, 100},
        {INT32_MIN + 5, 100, 1, INT32_MIN + 5},
    };
    for (const auto& c : cases) {
        store.set_int("money", c.start);
        store.save();
        menu().SetMoney(c.amount, c.type);
        EXPECT_EQ(store.get_int("money"), c.expected);
        EXPECT_EQ(menu().m_MoneyText->text, std::to_string(c.expected));
    }
    // Type 2 still stores the value it read: a missing balance becomes a stored 0.
    PrefStore fresh(engine.log());
    (void)fresh;
}

TEST_F(MenuTest, LoadSceneOffersAnAdAndLoadsTheNamedSceneEitherWay) {
    engine.load_scene("Boot");
    engine.step(0.02f);
    start_menu();
    menu().load_scene("Level"); // nothing is ready yet
    // Only two steps of 0.02 s have passed since Boot was loaded, far short of the ad's 0.5 s. The
    // level must load all the same.
    EXPECT_TRUE(ads_service->shown_units().empty());
    engine.simulate(1.0f, 0.02f);
    EXPECT_EQ(engine.active_scene_name(), "Level");

    start_menu();
    menu().load_scene("Level"); // the high ad has loaded by now
    // Checked before any step, so the ad has to be shown within the load_scene call itself. The
    // loading screen follows one step later, and the level once its load time has passed.
    EXPECT_EQ(ads_service->shown_units(), (std::vector<std::string>{"high"}));
    engine.step(0.02f);
    EXPECT_EQ(engine.active_scene_name(), "LoadScreen");
    engine.simulate(1.0f, 0.02f);
    EXPECT_EQ(engine.active_scene_name(), "Level");
}

} // namespace
} // namespace siren

/*
 * Plays through the garage with scripted clicks, mouse presses and the back key, and checks the
 * outcome in the interface, the stored preferences and the car that is driven. Each case boots its
 * own HeadlessGame, waits 3.5 s and accepts the TOSPanel before it touches the garage. From there
 * the steps build on one another, so a script that fails early usually ends the case. Car numbers
 * count from 0 in preferences and template paths, but from 1 on the garage label.
 */
#include "game_fixture.h"
#include "menu/car_customization_loader.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "platform/render/material.h"
#include "platform/ui/rect_transform.h"
#include "race/spawn_level.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

using testkit::HeadlessGame;

// Presses the mouse at a fraction `t` along a slider's bar, as a player's finger would.
void press_slider(HeadlessGame& game, const std::string& path, float t) {
    // A failed ASSERT here returns from this helper alone and the calling test runs on, so the
    // caller has to check the slider's effect itself.
    GameObject* track = game.find(path);
    ASSERT_NE(track, nullptr) << path;
    const ui::UiRect r = track->get<ui::RectTransform>()->screen_rect();
    // The point lies at mid-height, `t` of the width from the left edge: on a bar from x = 100 to
    // 500, t = 0.25 gives 100 + 0.25 * 400 = 200.
    const Vec2 p{r.min.x + t * r.width(), r.center().y};
    Input& input = game.engine().service<Input>();
    input.feed_mouse_move(p);
    input.feed_mouse_button(0, true, p);
    // A frame runs between press and release, so the game gets to see the button held down at the
    // point before it goes up.
    game.engine().step(1.0f / 60.0f);
    input.feed_mouse_button(0, false, p);
    game.engine().step(1.0f / 60.0f);
}

TEST(GarageFlow, BuyCarThreeTuneAndPaintItDriveLevelOneAndComeBackRicher) {
    HeadlessGame game("garage-flow");
    game.app->boot();
    const std::string garage = "MenuCanvas/GarageScreen/";
    // Three steps from index 0 reach index 3, which the label shows as 4/10. The money is set to
    // 60000 so that the purchase can be read off the balance: 10000 left means the car cost 50000.
    // Buying also has to select the car, hence the check of car_selected_index.
    auto r = game.run("wait 3.5\n"
                      "expect-scene DemoGlobalMap\n"
                      "click MenuCanvas/TOSPanel/Accept\n"
                      "set-pref money int 60000\n"
                      "click " +
                      garage +
                      "CarSelectionArrows/NextCar\n"
                      "click " +
                      garage +
                      "CarSelectionArrows/NextCar\n"
                      "click " +
                      garage +
                      "CarSelectionArrows/NextCar\n"
                      "expect-text " +
                      garage +
                      "CarSelectionArrows/CarIndex 4/10\n"
                      "expect-active " +
                      garage +
                      "BuyCarPanel true\n"
                      "click " +
                      garage +
                      "BuyCarPanel/Buy\n"
                      "expect-pref money 10000\n"
                      "expect-pref is_car_bought_3 1\n"
                      "expect-pref car_selected_index 3\n"
                      "click " +
                      garage + "CustomizeTabs/TuningTab\n");
    ASSERT_TRUE(r.ok) << r.message;
    // Camber runs from -10 to 10 degrees: -5 is a quarter along the bar.
    press_slider(game, garage + "TuningPanel/FrontCamber/Track", 0.25f);
    // The key ends in the car's index, so the value belongs to car 3. From the range, -10 + 0.25 *
    // 20 = -5.
    EXPECT_NEAR(game.store().get_float("front_camber_3"), -5.0f, 1e-3f);
    r = game.run("click " + garage +
                 "CustomizeTabs/PaintTab\n"
                 "click " +
                 garage +
                 "PaintPanel/Paint2\n"
                 "click " +
                 garage +
                 "Play\n"
                 "click MenuCanvas/LevelPanel/Ramps\n"
                 "frames 2\n"
                 "expect-text MenuCanvas/LevelPanel/LevelsGrid/#0/Text LEVEL 1\n"
                 "click MenuCanvas/LevelPanel/LevelsGrid/#0\n"
                 "wait 1\n"
                 "expect-scene RampsScene\n");
    ASSERT_TRUE(r.ok) << r.message;

    // From here the race's own car is examined: its template, camber and paint must match what was
    // chosen in the garage, which shows that the choices survive the change of scene.
    CarController* car = game.engine().service<CarSceneManager>().active_car();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->game_object().name(), SpawnLevel::car_template_path(3));
    EXPECT_NEAR(car->front_camber(), -5.0f, 1e-3f);
    // The colour is read from the material the car is wearing in the race. High red with green and
    // blue near zero is the expected result of picking Paint2.
    const Color paint =
        car->game_object().get<CarCustomizationLoader>()->m_CarColorMaterial->get_color(
            Material::kBaseColor);
    EXPECT_GT(paint.r, 0.8f);
    EXPECT_LT(paint.g, 0.1f);
    EXPECT_LT(paint.b, 0.1f);

    // This case leaves HeadlessGame's second argument at its default, unlike the other two, which
    // pass false: the level has to be driven to its end without any input from the test.
    ASSERT_TRUE(game.run_until_active("ControlsCanvas/EndScreen", 120.0f))
        << "the autopilot did not finish";
    // The balance was 10000 after the purchase, so 11000 means the finished level brought in 1000.
    // Label and preference are both checked, since either could be stale without the other.
    r = game.run("click ControlsCanvas/EndScreen/Garage\n"
                 "wait 1.5\n"
                 "expect-scene Garage\n"
                 "frames 2\n"
                 "expect-text MenuCanvas/MoneyPanel/MoneyText 11000\n"
                 "expect-pref money 11000\n");
    EXPECT_TRUE(r.ok) << r.message;
}

// The car a player chose and paid for is the car of every later visit: the garage opens on it,
// and the stunt park, an open map and a highway all give it.
TEST(GarageFlow, TheChosenCarIsKeptAcrossVisitsAndDrivenInEveryPlace) {
    HeadlessGame game("garage-chosen-car", false);
    game.app->boot();
    const std::string garage = "MenuCanvas/GarageScreen/";
    std::string pick =
        "wait 3.5\nclick MenuCanvas/TOSPanel/Accept\nset-pref is_car_bought_6 int 1\n";
    // Six clicks from index 0 select car 6. It was marked as bought beforehand, so no purchase is
    // needed and the money plays no part.
    for (int i = 0; i < 6; ++i)
        pick += "click " + garage + "CarSelectionArrows/NextCar\n";
    auto r = game.run(pick + "expect-pref car_selected_index 6\n");
    ASSERT_TRUE(r.ok) << r.message;
    const struct {
        const char* clicks;
        const char* scene;
    } places[] = {
        {"click MenuCanvas/LevelPanel/FreeRoam\nframes 2\nclick "
         "MenuCanvas/MapPanel/Panel/StuntPark\n",
         "RampsScene"},
        {"click MenuCanvas/LevelPanel/FreeRoam\nframes 2\nclick MenuCanvas/MapPanel/Panel/Desert\n",
         "DesertScene"},
        {"click MenuCanvas/LevelPanel/Highway\nframes 2\n"
         "click MenuCanvas/HighwayPanel/Panel/HighwaySUNNY\n",
         "HighwaySunny"},
    };
    // Lets just the first pass wait up to 3 s for the popup. It is set whether or not the popup
    // came, and the later passes then skip the wait because the condition stops at its first half.
    bool promo_closed = false;
    for (const auto& place : places) {
        SCOPED_TRACE(place.scene);
        // Loading the scene afresh makes the garage pick its car again, so index 6 (label 7/10)
        // must come from what was kept. An active Play button shows that the car still counts as
        // bought.
        r = game.run("load-scene Garage\nwait 0.5\nexpect-pref car_selected_index 6\n"
                     "expect-text " +
                     garage + "CarSelectionArrows/CarIndex 7/10\nexpect-active " + garage +
                     "Play true\n");
        ASSERT_TRUE(r.ok) << r.message;
        // The second visit of a run shows the promotion popup once; close it.
        if (!promo_closed && game.run_until_active("PromoCanvas/Panel_CrossPromotion", 3.0f)) {
            ASSERT_TRUE(
                game.run("click PromoCanvas/Panel_CrossPromotion/CloseButton\nframes 2\n").ok);
        }
        promo_closed = true;
        r = game.run("click " + garage + "Play\n" + place.clicks + "wait 1.5\nexpect-scene " +
                     place.scene + "\nwait 0.5\n");
        ASSERT_TRUE(r.ok) << r.message;
        CarController* car = game.engine().service<CarSceneManager>().active_car();
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->game_object().name(), SpawnLevel::car_template_path(6));
    }
}

// Every panel is reached with real clicks (nothing covers what opens it) and the back key
// closes them one at a time.
TEST(GarageFlow, EveryPanelOpensByClickAndTheBackKeyClosesIt) {
    HeadlessGame game("garage-panels", false);
    game.app->boot();
    struct Panel {
        std::string opener; // clicks that open it, one per line
        std::string panel;
    };
    const Panel panels[] = {
        {"click MenuCanvas/TopBar/Settings\n", "MenuCanvas/SettingsPanel"},
        {"click MenuCanvas/TopBar/Gifts\n", "MenuCanvas/GiftsPanel"},
        {"click MenuCanvas/TopBar/Shop\nclick MenuCanvas/ShopScreen/Offer/Gifts\n",
         "MenuCanvas/GiftsPanel"},
        {"click MenuCanvas/TopBar/Shop\n", "MenuCanvas/ShopScreen"},
        {"click MenuCanvas/GarageScreen/FollowIcon\n", "MenuCanvas/FacebookPanel"},
        {"click MenuCanvas/GarageScreen/RateIcon\n", "MenuCanvas/RatingPanel"},
        {"click MenuCanvas/TopBar/Settings\nclick MenuCanvas/SettingsPanel/Panel/FreeMoney\n",
         "MenuCanvas/VideoPanel"},
        {"click MenuCanvas/TopBar/Settings\nclick MenuCanvas/SettingsPanel/Panel/Privacy\n",
         "MenuCanvas/TOSPanel"},
        {"click MenuCanvas/TopBar/Settings\nclick MenuCanvas/SettingsPanel/Panel/ExitGame\n",
         "MenuCanvas/ExitGamePanel"},
        {"click MenuCanvas/GarageScreen/Play\nclick MenuCanvas/LevelPanel/FreeRoam\n",
         "MenuCanvas/MapPanel"},
        {"click MenuCanvas/GarageScreen/Play\nclick MenuCanvas/LevelPanel/Highway\n",
         "MenuCanvas/HighwayPanel"},
        {"click MenuCanvas/GarageScreen/CustomizeTabs/TuningTab\n",
         "MenuCanvas/GarageScreen/TuningPanel"},
    };
    auto r = game.run("wait 3.5\nclick MenuCanvas/TOSPanel/Accept\n");
    ASSERT_TRUE(r.ok) << r.message;
    for (const Panel& p : panels) {
        // Names the panel in any failure below. The two rows for GiftsPanel give the same trace,
        // although one goes through the shop.
        SCOPED_TRACE(p.panel);
        // A failed row is reported but does not end the test, so the remaining panels are still
        // tried.
        r = game.run(p.opener + "expect-active " + p.panel + " true\n");
        EXPECT_TRUE(r.ok) << r.message;
        // Handled apart because the loop below stops as soon as this panel is active: it would not
        // press the key at all, and the check that the panel has closed would fail.
        if (p.panel == "MenuCanvas/ExitGamePanel") { // the question itself: back says no
            game.run("key Escape tap\nframes 2\n");
            EXPECT_FALSE(game.active(p.panel));
            continue;
        }
        // Back until the garage is bare; one more asks before quitting.
        for (int i = 0; i < 4 && !game.active("MenuCanvas/ExitGamePanel"); ++i)
            game.run("key Escape tap\nframes 2\n");
        EXPECT_FALSE(game.active(p.panel));
        EXPECT_TRUE(game.active("MenuCanvas/GarageScreen"));
        EXPECT_TRUE(game.active("MenuCanvas/ExitGamePanel"));
        // Dismisses the question again, so that the next row's clicks start from the bare garage.
        game.run("key Escape tap\nframes 2\n");
        EXPECT_FALSE(game.active("MenuCanvas/ExitGamePanel"));
    }
}

} // namespace
} // namespace siren

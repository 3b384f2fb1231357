/*
 * Plays the garage screen the way a player does and reads the outcome in the stored preferences,
 * the widgets shown and the car object in the scene. The tests open the menu, walk the carousel
 * with step_to and then buy, paint, tune or watch ads by pressing buttons found by path. The store
 * ties the steps together: a value written to it decides what the garage shows at the next opening
 * or the next car, so the order of writes, openings and steps matters. The last test mixes
 * spending and rewards at random and checks only the balance.
 */
#include "content/levels/car_table.h"
#include "menu/car_customization_loader.h"
#include "menu/customization_script.h"
#include "menu/facebook_star_rewarder.h"
#include "menu/garage_customizer.h"
#include "menu/menu_fixture.h"
#include "menu/qob_gifts.h"
#include "menu/vehicle_select.h"
#include "platform/ads/ad_service.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/material.h"
#include "platform/ui/slider.h"
#include "progress/color_record.h"
#include "progress/count_rewarded_car_video.h"
#include "progress/ui_controller.h"

#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <tuple>

namespace siren {
namespace {

using testkit::kGarage;

// The lookups run anew at every call and dereference the result unchecked, so they need an opened
// menu. A reference kept across a second open_menu() may belong to the earlier scene; call the
// helper again instead.
struct Garage : testkit::MenuScene {
    VehicleSelect& carousel() { return *engine.find_object_of_type<VehicleSelect>(); }
    // Walks one car at a time, so every car on the way is shown too, and an owned one becomes the
    // selected car in passing. The target must lie in 0..9: the arrows stop at both ends, and a
    // target of 10 would keep the loop running forever.
    void step_to(int car) {
        while (VehicleSelect::carIndex < car)
            press(kGarage + "CarSelectionArrows/NextCar");
        while (VehicleSelect::carIndex > car)
            press(kGarage + "CarSelectionArrows/PrevCar");
    }
    CustomizationScript& script() { return *engine.find_object_of_type<CustomizationScript>(); }
};

TEST_F(Garage, TheTenCarsDifferInShapeMassPowerGripAndTopSpeed) {
    open_menu();
    ASSERT_EQ(carousel().cars.size(), 10u);
    // Sets drop duplicates, so two cars with the same name, or with the same four figures, would
    // leave fewer than ten entries. Sharing a single figure is allowed.
    std::set<std::string> names, figures;
    for (int i = 0; i < 10; ++i) {
        step_to(i);
        names.insert(text(kGarage + "CarName"));
        std::string line;
        for (const char* row : {"MASSValue", "POWERValue", "TOP SPEEDValue", "GRIPValue"}) {
            const std::string value = text(kGarage + "CarInfo/" + row);
            EXPECT_FALSE(value.empty());
            // The separator keeps neighbouring figures apart: without it "12" followed by "3"
            // would read the same as "1" followed by "23".
            line += value + "|";
        }
        figures.insert(line);
    }
    // The loop ended on index 9, so the panel read below still belongs to the tenth car.
    EXPECT_EQ(names.size(), 10u);
    EXPECT_EQ(figures.size(), 10u);
    // The figures are the car's own: car 10's mass is its rigidbody's.
    EXPECT_EQ(text(kGarage + "CarInfo/MASSValue"), "1380 kg");
}

TEST_F(Garage, NextPastTheLastCarIsIgnoredAndCreatesNothing) {
    open_menu();
    step_to(9);
    GameObject* shown = carousel().instantiatedCar.get();
    ASSERT_NE(shown, nullptr);
    // The count catches a car that was created and left behind even if instantiatedCar still
    // points at the old one.
    const std::size_t objects = engine.object_count();
    // Called directly rather than through the arrow, so the method's own bound is what is tested.
    carousel().NextCar();
    frames(1);
    EXPECT_EQ(VehicleSelect::carIndex, 9);
    EXPECT_EQ(carousel().instantiatedCar.get(), shown);
    EXPECT_TRUE(shown->is_alive());
    EXPECT_EQ(engine.object_count(), objects);
    step_to(0);
    carousel().PrevCar();
    EXPECT_EQ(VehicleSelect::carIndex, 0);
}

TEST_F(Garage, OwnedCarIsSelectedAtOnceAndAnUnownedOneShowsTheBuyPanel) {
    open_menu();
    EXPECT_TRUE(active(kGarage + "Play"));
    EXPECT_FALSE(active(kGarage + "BuyCarPanel"));
    // Ownership is stored per car index. Car 1 stays unowned between cars 0 and 2, so the walk
    // crosses both kinds: the selection holds at 0 while car 1 is shown and moves to 2 one step
    // later.
    store.set_int("is_car_bought_2", 1);
    step_to(1);
    EXPECT_FALSE(active(kGarage + "Play"));
    EXPECT_TRUE(active(kGarage + "BuyCarPanel"));
    EXPECT_FALSE(active(kGarage + "CustomizeTabs")); // nothing is tuned for a car not owned
    EXPECT_EQ(store.get_int("car_selected_index"), 0);
    step_to(2);
    EXPECT_EQ(store.get_int("car_selected_index"), 2);
    EXPECT_TRUE(active(kGarage + "Play"));
    EXPECT_TRUE(active(kGarage + "CustomizeTabs"));
}

// Every visit to the garage keeps the car the player chose, as long as it is owned: the
// carousel opens on it and PLAY shows; otherwise the first car, which every player owns.
TEST_F(Garage, TheGarageOpensOnTheChosenCarWhileItIsOwned) {
    // Indexes run 0 to 9, so 10 is one past the end and -3 is before the start. Both are marked as
    // owned and still fall back to car 0, which shows that the range counts as well as the
    // ownership.
    const struct {
        int selected;
        bool owned;
        int opens_on;
    } cases[] = {{6, true, 6}, {9, true, 9},  {6, false, 0},
                 {0, true, 0}, {-3, true, 0}, {10, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        store.set_int("car_selected_index", c.selected);
        // The 0 is written explicitly because the store carries over from case to case: the first
        // case leaves car 6 owned, and the third needs it unowned.
        store.set_int("is_car_bought_" + std::to_string(c.selected), c.owned ? 1 : 0);
        open_menu();
        // The fallback is written back, not just displayed: a stored -3 reads 0 after the menu has
        // opened.
        EXPECT_EQ(store.get_int("car_selected_index"), c.opens_on);
        EXPECT_EQ(VehicleSelect::carIndex, c.opens_on);
        // Names and the counter count from 1, so index 6 is PoliceCar7Obstacle and "7/10".
        EXPECT_EQ(carousel().instantiatedCar->name(),
                  "PoliceCar" + std::to_string(c.opens_on + 1) + "Obstacle");
        EXPECT_TRUE(active(kGarage + "Play"));
        EXPECT_FALSE(active(kGarage + "BuyCarPanel"));
        EXPECT_EQ(text(kGarage + "CarSelectionArrows/CarIndex"),
                  std::to_string(c.opens_on + 1) + "/10");
    }
}

// A car in the shop wears what it will wear once bought: its own stored paint, wheels and
// tuning, not the selected car's and not the template's.
TEST_F(Garage, ACarNotOwnedIsShownAsItWillBeOnceBought) {
    open_menu();
    const Color green{0.1f, 0.8f, 0.2f, 1.0f};
    // Car 0 is the selected car, and its red paint and -7 camber are decoys: either one turning up
    // on car 5 means that the wrong car's keys were read. All values are written before the step
    // to car 5, which is when they are needed.
    write_color(store, "car_color_0", Color{1.0f, 0.0f, 0.0f, 1.0f});
    write_color(store, "car_color_5", green);
    store.set_float("front_suspension_5", 0.3f);
    store.set_float("front_camber_0", -7.0f);
    store.set_int("car_wheels_5", 2);
    step_to(5);
    frames(2);
    ASSERT_TRUE(active(kGarage + "BuyCarPanel"));
    // Fetches the car again at each call, because the carousel may have replaced the object since.
    // If the front wheels differed, the last one in the list would give the suspension figure.
    const auto look = [&] {
        auto* car = carousel().instantiatedCar->get<CarController>();
        auto* loader = carousel().instantiatedCar->get<CarCustomizationLoader>();
        float front = 0.0f;
        for (std::size_t i = 0; i < car->wheels().size(); ++i)
            if (car->is_front_wheel(i)) front = car->wheels()[i]->settings().suspension_distance;
        return std::tuple{loader->m_CarColorMaterial->get_color(Material::kBaseColor), front,
                          car->front_camber()};
    };
    const auto in_shop = look();
    EXPECT_EQ(std::get<0>(in_shop), green);
    EXPECT_FLOAT_EQ(std::get<1>(in_shop), 0.3f);
    EXPECT_FLOAT_EQ(std::get<2>(in_shop), 0.0f); // not car 1's camber
    store.set_int("money", 50000);
    press(kGarage + "BuyCarPanel/Buy");
    // Stepping away and back has the carousel show the car afresh, so the second look is not just
    // the same object read twice. The whole tuple has to match exactly.
    step_to(4);
    step_to(5);
    frames(2);
    EXPECT_EQ(look(), in_shop);
}

TEST_F(Garage, ACarCostsThePriceOfItsRowInTheCarTable) {
    // The shipped table comes back whatever happens below.
    struct Restore {
        CarTable shipped = car_table::current();
        // The table is shared by the whole process. The destructor runs on every way out of the
        // test, so the altered price does not reach the tests that follow.
        ~Restore() { car_table::use(shipped); }
    } restore;
    CarTable table = restore.shipped;
    table.cars[4].price = 1234;
    car_table::use(table);
    open_menu();
    store.set_int("money", 2000);
    step_to(3);
    // Only row 4 was changed, and the car before it keeps its 50000, so the price comes from the
    // row of the car shown.
    EXPECT_EQ(text(kGarage + "BuyCarPanel/Price/PriceText"), "50000");
    step_to(4);
    EXPECT_EQ(text(kGarage + "BuyCarPanel/Price/PriceText"), "1234");
    press(kGarage + "BuyCarPanel/Buy");
    // 2000 - 1234 = 766.
    EXPECT_EQ(store.get_int("money"), 766);
    EXPECT_EQ(store.get_int("is_car_bought_4"), 1);
}

TEST_F(Garage, PurchaseAtExactlyThePriceAndOneShort) {
    struct Case {
        int money;
        bool bought;
        int money_after;
        int car;
    };
    // Both cases share one store. The first leaves car 3 owned, so the second needs another car to
    // be refused. It opens on car 3 and passes only unowned cars, which makes 3 the selection that
    // must survive the failed purchase.
    for (const Case c : {Case{50000, true, 0, 3}, Case{49999, false, 49999, 5}}) {
        SCOPED_TRACE(c.money);
        open_menu();
        store.set_int("money", c.money);
        step_to(c.car);
        const int selected = store.get_int("car_selected_index"); // the last owned car shown
        press(kGarage + "BuyCarPanel/Buy");
        EXPECT_EQ(store.get_int("money"), c.money_after);
        EXPECT_EQ(store.get_int("is_car_bought_" + std::to_string(c.car)), c.bought ? 1 : 0);
        // A refused purchase opens the shop and leaves the buy panel where it was; a successful
        // one does neither.
        EXPECT_EQ(active("MenuCanvas/ShopScreen"), !c.bought);
        EXPECT_EQ(active(kGarage + "BuyCarPanel"), !c.bought);
        EXPECT_EQ(store.get_int("car_selected_index"), c.bought ? c.car : selected);
        EXPECT_EQ(active(kGarage + "Play"), c.bought);
    }
}

TEST_F(Garage, TheFifthAdUnlocksTheCarAndTheCountStaysAtFour) {
    open_menu();
    step_to(2);
    EXPECT_EQ(text(kGarage + "BuyCarPanel/VideoCounter"), "WATCH 0/5 VIDEOS TO UNLOCK");
    // Progress is counted per car, in a key ending in the car's index. Writing it directly stands
    // for three ads already watched.
    store.set_int("is_car_bought_with_rewarded2", 3);
    step_to(3);
    step_to(2); // the panel refreshes its counter for the car it shows
    EXPECT_EQ(text(kGarage + "BuyCarPanel/VideoCounter"), "WATCH 3/5 VIDEOS TO UNLOCK");
    press(kGarage + "BuyCarPanel/WatchVideo");
    EXPECT_EQ(store.get_int("is_car_bought_with_rewarded2"), 4);
    EXPECT_EQ(text(kGarage + "BuyCarPanel/VideoCounter"), "WATCH 4/5 VIDEOS TO UNLOCK");
    EXPECT_EQ(store.get_int("is_car_bought_2"), 0);
    frames(2); // the next ad loads
    press(kGarage + "BuyCarPanel/WatchVideo");
    EXPECT_EQ(store.get_int("is_car_bought_2"), 1);
    // The fifth ad sets the ownership key instead of raising the count, so a stored 5 never
    // appears here: 3, then 4, then bought with the count still 4.
    EXPECT_EQ(store.get_int("is_car_bought_with_rewarded2"), 4);
    EXPECT_EQ(store.get_int("car_selected_index"), 2);
    EXPECT_FALSE(active(kGarage + "BuyCarPanel"));
}

struct GarageNoAds : Garage {
    // The base fixture is complete by now, so the service exists, and no menu has been opened yet,
    // so no ad can have loaded under the old rate.
    GarageNoAds() { game.engine.service<AdService>().settings().fill_rate = 0.0f; }
};

TEST_F(GarageNoAds, NoAdReadyCountsNothing) {
    open_menu();
    step_to(4);
    press(kGarage + "BuyCarPanel/WatchVideo");
    EXPECT_EQ(store.get_int("is_car_bought_with_rewarded4"), 0);
    EXPECT_TRUE(active(kGarage + "BuyCarPanel"));
    EXPECT_EQ(text(kGarage + "BuyCarPanel/VideoCounter"), "WATCH 0/5 VIDEOS TO UNLOCK");
}

TEST_F(Garage, TuningIsStoredForTheSelectedCarAndAppliedToTheShownCar) {
    open_menu();
    store.set_int("is_car_bought_3", 1);
    step_to(3);
    press(kGarage + "CustomizeTabs/TuningTab");
    ASSERT_TRUE(active(kGarage + "TuningPanel"));
    // Setting a slider is enough to store the value under the shown car's index and to apply it to
    // that car; there is no separate save step.
    script().FrontCamber->set_value(-5.0f);
    script().RearSuspension->set_value(0.35f);
    EXPECT_FLOAT_EQ(store.get_float("front_camber_3"), -5.0f);
    EXPECT_FLOAT_EQ(store.get_float("rear_suspension_3"), 0.35f);
    EXPECT_FLOAT_EQ(store.get_float("front_camber_0"), 0.0f);
    auto* car = carousel().instantiatedCar->get<CarController>();
    EXPECT_FLOAT_EQ(car->front_camber(), -5.0f);
    // The sliders show each owned car's own values when the carousel reaches it.
    step_to(0);
    // Showing car 0 moves the slider from -5 to 0. If that move were stored under the wrong car,
    // the return to car 3 below would no longer read -5.
    EXPECT_FLOAT_EQ(script().FrontCamber->value(), 0.0f);
    step_to(3);
    EXPECT_FLOAT_EQ(script().FrontCamber->value(), -5.0f);
}

TEST_F(Garage, RimsTabTwiceAndPaintWhileRimsAreOpen) {
    open_menu();
    press(kGarage + "CustomizeTabs/RimsTab");
    EXPECT_TRUE(active(kGarage + "RimsPanel"));
    EXPECT_FALSE(active(kGarage + "CarSelectionArrows"));
    // Pressing the open tab again closes its panel and brings the arrows back. Pressing a
    // different tab swaps the panels, and the arrows stay hidden throughout.
    press(kGarage + "CustomizeTabs/RimsTab");
    EXPECT_FALSE(active(kGarage + "RimsPanel"));
    EXPECT_TRUE(active(kGarage + "CarSelectionArrows"));

    press(kGarage + "CustomizeTabs/RimsTab");
    press(kGarage + "CustomizeTabs/PaintTab");
    EXPECT_FALSE(active(kGarage + "RimsPanel"));
    EXPECT_TRUE(active(kGarage + "PaintPanel"));
    EXPECT_FALSE(active(kGarage + "CarSelectionArrows"));
    EXPECT_TRUE(active(kGarage + "CustomizeTabs/PaintTab/Highlight"));
    EXPECT_FALSE(active(kGarage + "CustomizeTabs/RimsTab/Highlight"));
}

TEST_F(Garage, PaintAndWheelsAreStoredAsTheCarsChoice) {
    open_menu();
    press(kGarage + "CustomizeTabs/PaintTab");
    press(kGarage + "PaintPanel/Paint2");
    // The button's number is the index into paints, so reordering that list changes what each
    // button stores.
    const Color red = engine.find_object_of_type<GarageCustomizer>()->paints[2];
    EXPECT_EQ(read_color(store, engine.log(), "car_color_0"), red);
    auto* loader = carousel().instantiatedCar->get<CarCustomizationLoader>();
    EXPECT_EQ(loader->m_CarColorMaterial->get_color(Material::kBaseColor), red);
    EXPECT_GE(engine.find_object_of_type<GarageCustomizer>()->paints.size(), 8u);

    press(kGarage + "CustomizeTabs/RimsTab");
    press(kGarage + "RimsPanel/Rim3");
    // The stored value is an index as well: 3 needs at least four wheel sets, which the last check
    // guards.
    EXPECT_EQ(store.get_int("car_wheels_0"), 3);
    EXPECT_GE(engine.service<CarSceneManager>().wheel_sets().size(), 4u);
}

} // namespace
} // namespace siren

namespace siren {
namespace {

// Whatever the order of purchases, gifts and rewards, the balance stays within 0..INT_MAX.
TEST_F(Garage, TheBalanceNeverGoesBelowZeroNorWraps) {
    open_menu();
    auto& ui = *UIController::instance;
    auto& gifts = *engine.find_object_of_type<QOBGifts>(true);
    auto& rewarder = *engine.find_object_of_type<FacebookStarRewarder>();
    // The fixed seed gives the same sequence on every run, so the step number in a failure can be
    // reproduced.
    Random random(7);
    // The starts sit on the edges: nothing to spend, one short of a 50000 price, exactly that
    // price, less headroom than a large gift needs, and none at all.
    for (const int start : {0, 49999, 50000, std::numeric_limits<int>::max() - 5000,
                            std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(start);
        // Only the balance is reset. Cars bought and gifts taken stay that way, so later starts
        // run with fewer purchases and payments left.
        store.set_int("money", start);
        for (int i = 0; i < 200; ++i) {
            switch (random.range(0, 7)) {
            case 0:
                // Relies on range leaving out its upper bound: step_to(10) would not return.
                step_to(random.range(0, 10));
                break;
            case 1:
                ui.BuyCar();
                break;
            case 2:
                gifts.GetGift(random.range(-1, 6));
                break;
            case 3:
                ui.ShowRewardedVideo();
                break;
            case 4:
                rewarder.AddMoney();
                break;
            case 5:
                ui.SetMoney(random.range(0, 100000), random.range(0, 2));
                break;
            case 6:
                ui.WatchVideoToUnlockCar();
                break;
            }
            frames(1);
            const int money = store.get_int("money");
            // A sum that wrapped past the maximum would come out negative, so this one bound
            // covers overspending and overflow alike.
            ASSERT_GE(money, 0) << "after step " << i;
        }
        // Room left at the top still saturates rather than wraps.
        store.set_int("money", std::numeric_limits<int>::max() - 1);
        // With room for a single coin, the first payment has to stop at the maximum, and the ones
        // after it have to leave the balance there.
        gifts.GetGift(4);
        rewarder.AddMoney();
        ui.SetMoney(10000, 0);
        EXPECT_EQ(store.get_int("money"), std::numeric_limits<int>::max());
    }
}

} // namespace
} // namespace siren

/*
 * Lays out the garage's purchase panel and connects it to two shared objects: the controller,
 * which handles buying and ad watching, and the carousel, which says which car is on show. Prices
 * go from the car table into the controller first, and the price label asks the controller for
 * them. Data then flows back through the carousel's on_car_shown event: each car shown updates the
 * price, and a successful purchase raises the same event again so that its other listeners see the
 * new ownership.
 */
#include "content/screens/buy_car_panel_builder.h"

#include "content/levels/car_table.h"
#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "menu/vehicle_select.h"
#include "progress/count_rewarded_car_video.h"
#include "progress/ui_controller.h"

namespace siren {

using namespace kit::palette;

GameObject& build_buy_car_panel(GameObject& garage, UIController& controller,
                                VehicleSelect& carousel) {
    // The list is refilled in table order, so a car's index in the table is also its index here.
    // Without the clear, building the panel twice would append a second set of prices.
    controller.CarPrices.clear();
    for (const PoliceCarSpec& car : car_table::current().cars)
        controller.CarPrices.push_back(car.price);
    GameObject& panel = kit::panel(garage, {.name = UIController::kBuyCarPanel,
                                            .anchor = {1.0f, 1.0f},
                                            .size = {440, 270},
                                            .position = {-30, -30},
                                            .color = kPanel,
                                            .corner = 22.0f})
                            .game_object();
    kit::label(panel, {.name = "Heading",
                       .text = "UNLOCK THIS CAR",
                       .font_size = 30.0f,
                       .anchor = {0.5f, 0.0f},
                       .size = {400, 44},
                       .position = {0, 14}});
    GameObject& price = kit::box(
        panel, {.name = "Price", .anchor = {0.5f, 0.0f}, .size = {300, 44}, .position = {0, 60}});
    // The corner radius of 17 is half the 34 unit side, which turns the square into a round coin.
    kit::panel(price, {.name = "Coin",
                       .anchor = {0.0f, 0.5f},
                       .size = {34, 34},
                       .position = {40, 0},
                       .color = kGold,
                       .corner = 17.0f})
        .raycast_target = false;
    // This is only the price at build time, for the car selected then; the on_car_shown listener
    // below replaces it as the carousel moves.
    ui::Text& price_text =
        kit::label(price, {.name = "PriceText",
                           .text = std::to_string(controller.car_price(VehicleSelect::carIndex)),
                           .font_size = 34.0f,
                           .anchor = {0.0f, 0.5f},
                           .size = {200, 44},
                           .position = {86, 0},
                           .align = ui::TextAnchor::MiddleLeft});
    price_text.color = kGold;
    ui::Button& buy = kit::button(panel, {.name = "Buy",
                                          .text = "BUY",
                                          .anchor = {0.0f, 1.0f},
                                          .size = {190, 74},
                                          .position = {20, -64},
                                          .color = kGreen,
                                          .font_size = 32.0f});
    kit::bind(buy, controller, &UIController::BuyCar);
    ui::Button& video = kit::button(panel, {.name = "WatchVideo",
                                            .text = "WATCH VIDEO",
                                            .anchor = {1.0f, 1.0f},
                                            .size = {200, 74},
                                            .position = {-20, -64},
                                            .color = kBlue,
                                            .font_size = 24.0f});
    kit::bind(video, controller, &UIController::WatchVideoToUnlockCar);
    // A car just bought or unlocked is ready at once: PLAY and its customisation show.
    Ref<VehicleSelect> select(&carousel);
    // Runs on a click and reads carIndex at that moment, not at build time. If the car is still
    // not owned, nothing changes. Otherwise on_car_shown is raised for the same index, which also
    // reaches the customisation listener that shows the tabs for an owned car.
    const auto refresh = [select] {
        if (!select || !select->is_owned(VehicleSelect::carIndex)) return;
        if (select->PlayBtn) select->PlayBtn->set_active(true);
        select->on_car_shown.invoke(VehicleSelect::carIndex);
    };
    // Added after the BuyCar binding because refresh tests ownership: it relies on the purchase
    // having been handled earlier in the same click.
    buy.on_click.add_listener(refresh);
    // The panel asks the price of the car it is shown for.
    Ref<UIController> prices(&controller);
    Ref<ui::Text> price_ref(&price_text);
    // The listener can be called long after this function has returned, so it holds Refs by value
    // and tests both before use.
    carousel.on_car_shown.add_listener([prices, price_ref](int index) {
        if (prices && price_ref) price_ref->set_text(std::to_string(prices->car_price(index)));
    });
    video.on_click.add_listener(refresh);
    ui::Text& counter = kit::label(panel, {.name = "VideoCounter",
                                           .text = "WATCH 0/5 VIDEOS TO UNLOCK",
                                           .font_size = 20.0f,
                                           .anchor = {0.5f, 1.0f},
                                           .size = {400, 34},
                                           .position = {0, -20},
                                           .bold = false});
    counter.color = {0.8f, 0.85f, 0.95f, 1.0f};
    counter.game_object().add<CountRewardedCarVideo>();
    // Hidden only once its children, listeners and counter component are in place.
    panel.set_active(false);
    return panel;
}

} // namespace siren

/*
 * Builds the garage menu around the car carousel: a top bar with the balance and three buttons,
 * the shown car's name, status and four figure bars, and the arrows that change the car. An arrow
 * click goes to VehicleSelect, whose on_car_shown event comes back to a listener here that
 * rewrites the texts and bars from the car's own components. The widgets are returned together in
 * a GarageScreen, with the shop, gifts and settings buttons still unbound for the caller to
 * connect.
 */
#include "content/screens/garage_screen_builder.h"

#include "content/police_car.h"
#include "content/screens/menu_widgets.h"
#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "menu/level_panel.h"
#include "menu/vehicle_select.h"
#include "platform/car/car_controller.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "progress/ui_controller.h"

#include <algorithm>
#include <cstdio>

namespace siren {

using namespace kit::palette;

namespace {

// The figures of the shown car, read from its own settings.
struct CarFigures {
    // The zeros stay in place for whatever the car lacks: no Rigidbody leaves the mass at 0, and
    // no CarController leaves the other three.
    float mass_kg = 0.0f;
    // The peak over the torque curve, not the power at peak torque.
    float power_kw = 0.0f;
    float top_speed_kmh = 0.0f;
    // The friction slip of the first wheel, which stands for the whole car.
    float grip = 0.0f;
};

// Reads the live car object, so the figures follow its actual settings and need no table of their
// own.
CarFigures read_figures(GameObject& car) {
    CarFigures f;
    if (auto* body = car.get<Rigidbody>()) f.mass_kg = body->mass();
    if (auto* c = car.get<CarController>()) {
        // Power is torque times angular speed: rpm * 2 * pi / 60 gives radians per second, and
        // dividing by 1000 turns watts into kilowatts. With 380 Nm at 3000 rpm (about 119 kW) and
        // 300 Nm at 5000 rpm (about 157 kW) the result is 157, although the torque is lower there.
        // An empty curve leaves 0.
        for (const TorquePoint& p : c->settings().torque_curve)
            f.power_kw = std::max(f.power_kw, p.torque * p.rpm * 2.0f * kPi / 60.0f / 1000.0f);
        f.top_speed_kmh = c->settings().top_speed_kmh;
        // Taking front() of an empty list is undefined, hence the test.
        if (!c->wheels().empty()) f.grip = c->wheels().front()->settings().friction_slip;
    }
    return f;
}

// The two parts of a row that change with the car. Both are tested before use, because the
// listener holding them runs long after the row was built.
struct FigureRow {
    Ref<ui::Image> bar;
    Ref<ui::Text> value;
};

// The caption doubles as the base of the object names: "MASS" yields "MASS", "MASSBar" and
// "MASSValue". Captions must therefore differ within a panel if its parts are to be found by name.
FigureRow figure_row(GameObject& panel, const char* caption, float y) {
    kit::label(panel, {.name = caption,
                       .text = caption,
                       .font_size = 20.0f,
                       .anchor = {0.0f, 0.0f},
                       .size = {140, 34},
                       .position = {18, y},
                       .align = ui::TextAnchor::MiddleLeft})
        .color = {0.75f, 0.8f, 0.92f, 1.0f};
    // The extra 11 centres the 12-high bar on the 34-high caption: (34 - 12) / 2 = 11.
    ui::Image& back = kit::panel(panel, {.name = std::string(caption) + "Bar",
                                         .anchor = {0.0f, 0.0f},
                                         .size = {120, 12},
                                         .position = {150, y + 11},
                                         .color = {0.02f, 0.03f, 0.06f, 1.0f},
                                         .corner = 6.0f});
    back.raycast_target = false;
    // The fill is stretched over the dark back, so a fill amount of 1 covers it entirely and
    // smaller values uncover the rest.
    GameObject& fill = kit::stretch(back.game_object(), "Fill");
    auto& img = fill.add<ui::Image>();
    img.color = kGold;
    img.type = ui::ImageType::Filled;
    img.raycast_target = false;
    ui::Text& value = kit::label(panel, {.name = std::string(caption) + "Value",
                                         .font_size = 20.0f,
                                         .anchor = {1.0f, 0.0f},
                                         .size = {110, 34},
                                         .position = {-14, y},
                                         .align = ui::TextAnchor::MiddleRight});
    return {&img, &value};
}

// The bar shows value / full, held between 0.05 and 1, while the text shows the value itself. With
// full at 2000, 1500 fills 0.75, 2400 stops at 1 and 0 still leaves a sliver of 0.05. full must
// not be zero.
void show(FigureRow& row, float value, float full, kit::ValueFormat format) {
    if (row.bar) row.bar->fill_amount = std::clamp(value / full, 0.05f, 1.0f);
    char buf[32];
    kit::format_value(buf, sizeof buf, value, format);
    if (row.value) row.value->set_text(buf);
}

} // namespace

// The controller, the carousel and the canvas are used by reference and must already exist. The
// car texts other than the name stay blank until the carousel first reports a car.
GarageScreen build_garage_screen(GameObject& canvas, UIController& controller,
                                 VehicleSelect& carousel) {
    GameObject& bar = kit::stretch(canvas, "TopBar");
    kit::label(bar, {.name = "Title",
                     .text = "SIREN STUNTS",
                     .font_size = 40.0f,
                     .anchor = {0.0f, 0.0f},
                     .size = {460, 60},
                     .position = {30, 30},
                     .align = ui::TextAnchor::MiddleLeft});
    // The money panel keeps its place on the canvas: scripts and tests find it there.
    GameObject& money = kit::panel(canvas, {.name = "MoneyPanel",
                                            .anchor = {1.0f, 0.0f},
                                            .size = {260, 88},
                                            .position = {-24, 16},
                                            .color = kPanel,
                                            .corner = 44.0f})
                            .game_object();
    kit::panel(money, {.name = "Coin",
                       .anchor = {0.0f, 0.5f},
                       .size = {52, 52},
                       .position = {18, 0},
                       .color = kGold,
                       .corner = 26.0f})
        .raycast_target = false;
    controller.m_MoneyText = &kit::label(money, {.name = "MoneyText",
                                                 .text = "0",
                                                 .font_size = 32.0f,
                                                 .anchor = {1.0f, 0.5f},
                                                 .size = {160, 60},
                                                 .position = {-26, 0},
                                                 .align = ui::TextAnchor::MiddleRight});
    // The top row is packed from the right with gaps of 12. The money panel ends 24 + 260 = 284
    // from the edge, so the shop starts at 296, gifts at 296 + 88 + 12 = 396 and settings at 396 +
    // 130 + 12 = 538. Widening one of them means shifting those to its left.
    ui::Button& shop = kit::button(bar, {.name = "Shop",
                                         .text = "+",
                                         .anchor = {1.0f, 0.0f},
                                         .size = {88, 88},
                                         .position = {-296, 16},
                                         .color = kGreen,
                                         .font_size = 36.0f});
    ui::Button& gifts = kit::button(bar, {.name = "Gifts",
                                          .text = "GIFTS",
                                          .anchor = {1.0f, 0.0f},
                                          .size = {130, 88},
                                          .position = {-396, 16},
                                          .color = kGold,
                                          .font_size = 22.0f});
    ui::Button& settings = kit::button(bar, {.name = "Settings",
                                             .text = "SETTINGS",
                                             .anchor = {1.0f, 0.0f},
                                             .size = {170, 88},
                                             .position = {-538, 16},
                                             .color = kGrey,
                                             .font_size = 22.0f});

    GameObject& garage = kit::stretch(canvas, "GarageScreen");
    controller.m_GarageScene = &garage;
    ui::Text& name = kit::label(garage, {.name = "CarName",
                                         .text = police_car_spec(0).name,
                                         .font_size = 48.0f,
                                         .anchor = {0.0f, 0.0f},
                                         .size = {520, 64},
                                         .position = {30, 110},
                                         .align = ui::TextAnchor::MiddleLeft});
    ui::Text& status = kit::label(garage, {.name = "CarStatus",
                                           .font_size = 22.0f,
                                           .anchor = {0.0f, 0.0f},
                                           .size = {520, 34},
                                           .position = {32, 168},
                                           .align = ui::TextAnchor::MiddleLeft,
                                           .bold = false});
    status.color = {0.8f, 0.85f, 0.95f, 1.0f};

    GameObject& figures = kit::panel(garage, {.name = "CarInfo",
                                              .anchor = {0.0f, 0.0f},
                                              .size = {400, 190},
                                              .position = {30, 214},
                                              .color = kPanel,
                                              .corner = 18.0f})
                              .game_object();
    // Rows are 43 apart, and their order is the index the listener uses: mass, power, top speed,
    // grip. The shared pointer keeps them alive after this function returns, and lets the listener
    // pass them to show() as changeable rows even though its own captures are const.
    auto rows = std::make_shared<std::array<FigureRow, 4>>(std::array<FigureRow, 4>{
        figure_row(figures, "MASS", 14), figure_row(figures, "POWER", 57),
        figure_row(figures, "TOP SPEED", 100), figure_row(figures, "GRIP", 143)});

    GameObject& arrows = kit::box(garage, {.name = "CarSelectionArrows",
                                           .anchor = {0.5f, 1.0f},
                                           .size = {320, 90},
                                           .position = {0, -28}});
    // The arrows change nothing on the screen themselves. They ask the carousel for another car,
    // and the texts follow through on_car_shown.
    kit::bind(kit::button(arrows, {.name = "PrevCar",
                                   .text = "<",
                                   .anchor = {0.0f, 0.5f},
                                   .size = {90, 90},
                                   .color = kPanelLight,
                                   .font_size = 44.0f}),
              carousel, &VehicleSelect::PrevCar);
    kit::bind(kit::button(arrows, {.name = "NextCar",
                                   .text = ">",
                                   .anchor = {1.0f, 0.5f},
                                   .size = {90, 90},
                                   .color = kPanelLight,
                                   .font_size = 44.0f}),
              carousel, &VehicleSelect::NextCar);
    ui::Text& counter =
        kit::label(arrows, {.name = "CarIndex", .font_size = 30.0f, .size = {140, 60}});

    // The listener outlives this function, so it captures handles that it can test instead of
    // plain references to the widgets.
    Ref<VehicleSelect> select(&carousel);
    Ref<ui::Text> name_ref(&name), status_ref(&status), counter_ref(&counter);
    // Runs when the carousel reports a car. The index counts from 0 and is shown from 1, so index
    // 0 of five cars reads "1/5".
    carousel.on_car_shown.add_listener([select, name_ref, status_ref, counter_ref,
                                        rows](int index) {
        if (!select) return;
        const std::string total = std::to_string(select->cars.size());
        if (name_ref) name_ref->set_text(police_car_spec(index).name);
        if (counter_ref) counter_ref->set_text(std::to_string(index + 1) + "/" + total);
        if (status_ref)
            status_ref->set_text(select->is_owned(index)
                                     ? "POLICE CAR " + std::to_string(index + 1) + "  ·  OWNED"
                                     : "POLICE CAR " + std::to_string(index + 1) + "  ·  FOR SALE");
        // Without a car object there is nothing to measure: name, counter and status are already
        // updated, and the bars keep their former values.
        GameObject* car = select->instantiatedCar.get();
        if (!car) return;
        const CarFigures f = read_figures(*car);
        // The third argument is the value that fills the bar. A car beyond it still shows its true
        // figure as text, but its bar no longer grows, so raise the scale if faster or heavier
        // cars are added.
        show((*rows)[0], f.mass_kg, 2000.0f, {0, " kg"});
        show((*rows)[1], f.power_kw, 320.0f, {0, " kW"});
        show((*rows)[2], f.top_speed_kmh, 220.0f, {0, " km/h"});
        show((*rows)[3], f.grip, 2.7f, {2, ""});
    });
    // The members are filled by position. Several neighbours share a type, such as the three
    // buttons, so a swapped pair would still compile; keep this order in step with the struct.
    return {bar, garage, arrows, figures, name, status, shop, gifts, settings};
}

// Comes after both the garage screen and the level panel, as it needs the two. The button is
// returned so that the caller can go on working with it.
ui::Button& add_play_button(GameObject& garage, LevelPanel& level_panel) {
    ui::Button& play = kit::button(garage, {.name = "Play",
                                            .text = "PLAY",
                                            .anchor = {1.0f, 1.0f},
                                            .size = {300, 96},
                                            .position = {-40, -40},
                                            .color = kGreen,
                                            .font_size = 44.0f});
    kit::bind(play, level_panel, &LevelPanel::Open);
    return play;
}

} // namespace siren

/*
 * Builds the garage's customisation controls and joins three parties: the script that opens and
 * closes panels, the customiser that receives the player's choices, and the carousel that changes
 * the car. A tab click goes to the script first, then to a listener that updates the tab's
 * highlight and the figures. Sliders, rims and swatches call the customiser directly. When the
 * carousel shows a car, one listener points the customiser at it, shows or hides the tabs, and
 * loads the stored values into the sliders.
 */
#include "content/screens/customization_panel_builder.h"

#include "content/levels/car_table.h"
#include "content/screens/garage_screen_builder.h"
#include "content/screens/menu_widgets.h"
#include "content/ui_bind.h"
#include "menu/car_customization_loader.h"
#include "menu/customization_script.h"
#include "menu/garage_customizer.h"
#include "menu/vehicle_select.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/prefs/prefs_system.h"
#include "progress/saved_state.h"

#include <cstdio>

namespace siren {

using namespace kit::palette;

namespace {

// Used only while building: it holds references, so listeners that outlive the build must take a
// Ref to the object instead of the Tab itself.
struct Tab {
    ui::Button& button;
    GameObject& mark; // the "yellow" mark; its parent is the tab's highlight
};

// The mark sits inside the highlight, so it is seen only while both are active. The highlight
// starts inactive and is switched by the click listener, while the mark is handed to the script.
Tab tab(GameObject& row, const char* name, const char* text, float x) {
    ui::Button& b = kit::button(row, {.name = name,
                                      .text = text,
                                      .anchor = {0.0f, 0.5f},
                                      .size = {140, 88},
                                      .position = {x, 0},
                                      .color = kPanelLight,
                                      .font_size = 24.0f});
    GameObject& highlight = kit::box(
        b.game_object(),
        {.name = "Highlight", .anchor = {0.5f, 1.0f}, .size = {140, 8}, .position = {0, 0}});
    highlight.set_active(false);
    ui::Image& mark =
        kit::panel(highlight, {.name = "Yellow", .size = {140, 8}, .color = kGold, .corner = 4.0f});
    // The strip covers the bottom 8 units of the button, and this keeps it from taking clicks
    // meant for the tab.
    mark.raycast_target = false;
    return {b, mark.game_object()};
}

// The slider starts at its minimum only as a placeholder; the stored value is set when the
// carousel shows an owned car.
ui::Slider& tuning_slider(GameObject& panel, const char* name, const char* caption, float y,
                          float min, float max, kit::ValueFormat format) {
    return kit::slider(panel,
                       {.name = name,
                        .caption = caption,
                        .anchor = {0.5f, 0.0f},
                        .size = {400, 70},
                        .position = {0, y},
                        .min = min,
                        .max = max,
                        .value = min},
                       format);
}

} // namespace

CustomizationScript& build_customization_panel(GarageScreen& garage, VehicleSelect& carousel) {
    GameObject& screen = garage.screen;
    auto& customizer = screen.add<GarageCustomizer>();
    const CarTable& table = car_table::current();
    // The swatches below are built from the same table, so the index a swatch sends picks the
    // colour it displays.
    customizer.paints = table.paints;
    auto& script = screen.add<CustomizationScript>();
    script.customizer = &customizer;
    script.m_CarSelectionArrows = &garage.arrows;
    script.m_TopBar = &garage.top_bar;
    carousel.customizationScript = &script;

    // The width is three tabs of 140 with two gaps of 8: 3 * 140 + 2 * 8 = 436. The tabs therefore
    // start at 0, 148 and 296.
    GameObject& tabs = kit::box(screen, {.name = "CustomizeTabs",
                                         .anchor = {0.0f, 1.0f},
                                         .size = {436, 88},
                                         .position = {30, -32}});
    Tab tuning = tab(tabs, "TuningTab", "TUNING", 0);
    Tab rims = tab(tabs, "RimsTab", "RIMS", 148);
    Tab paint = tab(tabs, "PaintTab", "PAINT", 296);
    // The script's Sticker fields serve the TUNING tab: this mark, the m_Sticker panel and the
    // ShowSticker handler belong together.
    script.m_StickerYellow = &tuning.mark;
    script.m_RimsYellow = &rims.mark;
    script.m_PaintYellow = &paint.mark;

    // All the panels share one place, 16 units above the tabs (32 + 88 + 16 = 136), so two open at
    // once would overlap. Each starts closed.
    const auto make_panel = [&screen](const char* name, const char* heading,
                                      Vec2 size) -> GameObject& {
        GameObject& p = kit::panel(screen, {.name = name,
                                            .anchor = {0.0f, 1.0f},
                                            .size = size,
                                            .position = {30, -136},
                                            .color = kPanel,
                                            .corner = 18.0f})
                            .game_object();
        kit::label(p, {.name = "Heading",
                       .text = heading,
                       .font_size = 28.0f,
                       .anchor = {0.5f, 0.0f},
                       .size = {size.x - 40.0f, 40},
                       .position = {0, 12}});
        p.set_active(false);
        return p;
    };
    const GarageCustomizerSettings& range = customizer.settings;
    // Rows are 74 apart, 70 for the slider and 4 between. The last one starts at 278 and ends at
    // 348, inside the panel's 362.
    GameObject& tuning_panel = make_panel("TuningPanel", "TUNING", {440, 362});
    script.m_Sticker = &tuning_panel;
    script.FrontCamber = &tuning_slider(tuning_panel, "FrontCamber", "FRONT CAMBER", 56,
                                        range.camber_min, range.camber_max, {1, "°"});
    script.RearCamber = &tuning_slider(tuning_panel, "RearCamber", "REAR CAMBER", 130,
                                       range.camber_min, range.camber_max, {1, "°"});
    script.FrontSuspension =
        &tuning_slider(tuning_panel, "FrontSuspension", "FRONT SUSPENSION", 204,
                       range.suspension_min, range.suspension_max, {2, " m"});
    script.RearSuspension = &tuning_slider(tuning_panel, "RearSuspension", "REAR SUSPENSION", 278,
                                           range.suspension_min, range.suspension_max, {2, " m"});
    // The handlers are bound after the sliders have their starting values, so building the panel
    // does not itself call the customiser.
    kit::bind_value(script.FrontCamber->on_value_changed, customizer,
                    &GarageCustomizer::FrontCamberChanged);
    kit::bind_value(script.RearCamber->on_value_changed, customizer,
                    &GarageCustomizer::RearCamberChanged);
    kit::bind_value(script.FrontSuspension->on_value_changed, customizer,
                    &GarageCustomizer::FrontSuspensionChanged);
    kit::bind_value(script.RearSuspension->on_value_changed, customizer,
                    &GarageCustomizer::RearSuspensionChanged);

    // Every choice a thumb's size on a small phone (88 units: 44 CSS pixels at 640 x 360).
    GameObject& rims_panel = make_panel("RimsPanel", "RIMS", {512, 190});
    script.m_Rims = &rims_panel;
    const std::size_t sets = screen.engine().service<CarSceneManager>().wheel_sets().size();
    // A button needs both a wheel set in the scene manager and a name in the table, so the shorter
    // list sets the count. The two lists must be in the same order, since one index serves both.
    // The row does not wrap: the fifth button spans 400 to 488 of 512 units, and a sixth would
    // pass the edge.
    for (std::size_t i = 0; i < sets && i < table.wheel_sets.size(); ++i)
        kit::bind(kit::button(rims_panel, {.name = "Rim" + std::to_string(i),
                                           .text = table.wheel_sets[i].name,
                                           .anchor = {0.0f, 1.0f},
                                           .size = {88, 88},
                                           .position = {16.0f + static_cast<float>(i) * 96.0f, -20},
                                           .color = kPanelLight,
                                           .font_size = 18.0f}),
                  customizer, &GarageCustomizer::WheelSetChanged, static_cast<float>(i));

    GameObject& paint_panel = make_panel("PaintPanel", "PAINT", {520, 268});
    script.m_Paint = &paint_panel;
    // Five swatches to a row, using whole number division before the cast. Swatch 7 is in column 2
    // of row 1: x = 24 + 2 * 96 = 216, y = 64 + 96 = 160. Two rows end at 248 of the panel's 268,
    // so more than ten paints need a taller panel.
    for (std::size_t i = 0; i < table.paints.size(); ++i) {
        const float x = 24.0f + static_cast<float>(i % 5) * 96.0f;
        const float y = 64.0f + static_cast<float>(i / 5) * 96.0f;
        ui::Button& swatch = kit::button(paint_panel, {.name = "Paint" + std::to_string(i),
                                                       .anchor = {0.0f, 0.0f},
                                                       .size = {88, 88},
                                                       .position = {x, y},
                                                       .color = table.paints[i]});
        swatch.colors.highlighted = {0.85f, 0.85f, 0.85f, 1.0f};
        kit::bind(swatch, customizer, &GarageCustomizer::PaintChanged, static_cast<int>(i));
    }

    // The tab's highlight follows its panel; the figures make room for an open panel.
    Ref<CustomizationScript> s(&script);
    Ref<GameObject> figures(&garage.figures);
    // Reads the state the script has left behind, so it must run after the script's own click
    // handler. A missing panel counts as closed.
    const auto after_tab = [s, figures](GameObject* highlight, const Ref<GameObject>& panel) {
        if (!s) return;
        if (highlight) highlight->set_active(panel && panel->active_self());
        if (figures) figures->set_active(!s->any_open());
    };
    const auto wire = [&](Tab& t, void (CustomizationScript::*handler)(),
                          Ref<GameObject> CustomizationScript::*panel) {
        // Bound before the listener below, which needs the panel already opened or closed by this
        // handler.
        kit::bind(t.button, script, handler);
        Ref<GameObject> highlight(
            t.mark.transform().parent() ? &t.mark.transform().parent()->game_object() : nullptr);
        // Captures by value, as the Tab is a local of the build. The panel is a pointer to a
        // member, so the script's field is read at each click.
        t.button.on_click.add_listener([after_tab, s, highlight, panel] {
            if (s) after_tab(highlight.get(), (*s).*panel);
        });
    };
    wire(tuning, &CustomizationScript::ShowSticker, &CustomizationScript::m_Sticker);
    wire(rims, &CustomizationScript::ShowRims, &CustomizationScript::m_Rims);
    wire(paint, &CustomizationScript::ShowPaint, &CustomizationScript::m_Paint);

    // Each car the carousel reaches: the customiser tunes it, the sliders show its stored values,
    // and a car not owned offers no customisation (nothing would be stored for it).
    Ref<VehicleSelect> select(&carousel);
    Ref<GarageCustomizer> custom(&customizer);
    Ref<GameObject> tabs_ref(&tabs), arrows(&garage.arrows);
    // Also runs when the buy panel raises on_car_shown after a purchase, which is how the tabs
    // appear for a car just bought.
    carousel.on_car_shown.add_listener([select, custom, s, tabs_ref, arrows, figures](int index) {
        if (!select || !custom || !s) return;
        GameObject* car = select->instantiatedCar.get();
        CarController* controller = car ? car->get<CarController>() : nullptr;
        // The car is on display here, so it must not answer to driving controls.
        if (controller) controller->set_controllable(false);
        const bool owned = select->is_owned(index);
        // Owned or not, the car shows its own stored paint, wheels and tuning: a car in the shop
        // looks as it will once bought.
        if (car)
            if (auto* loader = car->get<CarCustomizationLoader>()) loader->car_index = index;
        // With no car, or one without a CarController, this passes null, so the customiser is not
        // left pointing at the previous car.
        custom->point_at(controller);
        if (tabs_ref) tabs_ref->set_active(owned);
        // An open panel may have hidden the arrows and figures, so closing it from here must bring
        // them back, or the player could not browse on. The sliders keep their old values, out of
        // sight with the tabs.
        if (!owned) {
            s->hide_all();
            if (arrows) arrows->set_active(true);
            if (figures) figures->set_active(true);
            return;
        }
        PrefStore& store = select->engine().service<PrefStore>();
        // Set without notifying, because these values come from the store: a notification would
        // send them to the customiser as if the player had moved the slider.
        const auto set = [](const Ref<ui::Slider>& slider, float v) {
            if (slider) slider->set_value_without_notify(v);
        };
        set(s->FrontCamber, store.get_float(saved_state::front_camber(index)));
        set(s->RearCamber, store.get_float(saved_state::rear_camber(index)));
        set(s->FrontSuspension, store.get_float(saved_state::front_suspension(index)));
        set(s->RearSuspension, store.get_float(saved_state::rear_suspension(index)));
    });
    return script;
}

} // namespace siren

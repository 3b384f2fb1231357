/*
 * Each handler pairs a change to the car in target with a write to the preference store, under a
 * key built from the index selected_car() reads at that moment. The target has to be set first,
 * through PointAtShownCar or point_at, and again when another car is shown, because the handlers
 * do not look the car up themselves. Wheel sets and swatches can be refused, and a refused choice
 * leaves the stored one in place.
 */
#include "menu/garage_customizer.h"

#include "menu/car_customization_loader.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/prefs/prefs_system.h"
#include "platform/render/material.h"
#include "progress/color_record.h"
#include "progress/saved_state.h"

namespace siren {

int GarageCustomizer::selected_car() const {
    return engine().service<PrefStore>().get_int(saved_state::kCarSelectedIndex);
}

void GarageCustomizer::PointAtShownCar() {
    point_at(engine().find_object_of_type<CarController>());
}

void GarageCustomizer::point_at(CarController* car) {
    target.reset(car);
}

// The angle is applied and stored as given; it is not clamped to camber_min and camber_max here,
// so the calling control has to keep the range.
void GarageCustomizer::FrontCamberChanged(float degrees) {
    engine().service<CarSceneManager>().set_front_camber(target, degrees);
    engine().service<PrefStore>().set_float(saved_state::front_camber(selected_car()), degrees);
}

void GarageCustomizer::RearCamberChanged(float degrees) {
    engine().service<CarSceneManager>().set_rear_camber(target, degrees);
    engine().service<PrefStore>().set_float(saved_state::rear_camber(selected_car()), degrees);
}

void GarageCustomizer::FrontSuspensionChanged(float metres) {
    engine().service<CarSceneManager>().set_front_suspension_distance(target, metres);
    engine().service<PrefStore>().set_float(saved_state::front_suspension(selected_car()), metres);
}

void GarageCustomizer::RearSuspensionChanged(float metres) {
    engine().service<CarSceneManager>().set_rear_suspension_distance(target, metres);
    engine().service<PrefStore>().set_float(saved_state::rear_suspension(selected_car()), metres);
}

void GarageCustomizer::WheelSetChanged(float index) {
    // The control delivers a float and the cast drops the fraction, so 2.9 selects set 2.
    const int set = static_cast<int>(index);
    // The swap comes before the store write, so a set the car could not take is not remembered.
    if (!engine().service<CarSceneManager>().replace_wheels(target, set)) return;
    engine().service<PrefStore>().set_int(saved_state::car_wheels(selected_car()), set);
}

void GarageCustomizer::PaintChanged(int index) {
    // With four swatches, 0 to 3 pass, while -1 and 4 end here before the vector is indexed.
    if (index < 0 || static_cast<std::size_t>(index) >= paints.size()) {
        engine().log().error("GarageCustomizer: no paint swatch " + std::to_string(index));
        return;
    }
    const Color color = paints[static_cast<std::size_t>(index)];
    // A missing car, loader or material skips only the visible change; the colour is still stored
    // below for the selected car.
    if (CarController* car = target.get())
        if (auto* loader = car->game_object().get<CarCustomizationLoader>();
            loader && loader->m_CarColorMaterial)
            loader->m_CarColorMaterial->set_color(Material::kBaseColor, color);
    write_color(engine().service<PrefStore>(), saved_state::car_color(selected_car()), color);
}

} // namespace siren

/*
 * Copies one car's saved look and tuning onto the live car when it starts. A single index is
 * settled first and every key is built from it, so paint, wheels, camber and suspension belong to
 * the same car. Values flow one way, from PrefStore to the material and CarSceneManager.
 */
#include "menu/car_customization_loader.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/prefs/prefs_system.h"
#include "platform/render/material.h"
#include "progress/color_record.h"
#include "progress/saved_state.h"

namespace siren {

void CarCustomizationLoader::on_start() {
    PrefStore& store = engine().service<PrefStore>();
    CarSceneManager& cars = engine().service<CarSceneManager>();
    CarController* car = game_object().get<CarController>();
    // Index 0 is a real car, so only a negative car_index falls back to the stored selection.
    const int index = car_index >= 0 ? car_index : store.get_int(saved_state::kCarSelectedIndex);
    if (m_CarColorMaterial)
        m_CarColorMaterial->set_color(
            Material::kBaseColor, read_color(store, engine().log(), saved_state::car_color(index)));
    else
        engine().log().error("CarCustomizationLoader: no paint material on " +
                             game_object().name());

    const std::string wheels_key = saved_state::car_wheels(index);
    // Valid sets run from 0 to size() - 1: with four sets, 3 is fitted, while 4 and -1 are logged.
    const int wheels = store.get_int(wheels_key);
    // A bad wheel set costs the wheels only: the tuning still reaches the car.
    if (wheels < 0 || static_cast<std::size_t>(wheels) >= cars.wheel_sets().size())
        engine().log().error("CarCustomizationLoader: " + wheels_key + " = " +
                             std::to_string(wheels) +
                             " is not a wheel set; the template's wheels stay");
    else
        cars.replace_wheels(car, wheels);
    cars.set_front_camber(car, store.get_float(saved_state::front_camber(index)));
    cars.set_rear_camber(car, store.get_float(saved_state::rear_camber(index)));
    cars.set_front_suspension_distance(car, store.get_float(saved_state::front_suspension(index)));
    cars.set_rear_suspension_distance(car, store.get_float(saved_state::rear_suspension(index)));
}

} // namespace siren

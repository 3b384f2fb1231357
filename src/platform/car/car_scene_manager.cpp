/*
 * Spawns cars from templates as the player's car and applies wheel, camber and suspension changes
 * to a car the caller names. The camber and suspension calls pass through check() and then hand
 * the value to the CarController, so true means the car was usable and tells nothing about the
 * value. Wheel replacement works here directly, on the pivots the car hands out.
 */
#include "platform/car/car_scene_manager.h"

#include "platform/car/car_controller.h"
#include "platform/scene/game_object.h"

#include <cmath>
#include <string>

namespace siren {

bool CarSceneManager::check(const CarController* car, const char* operation) const {
    if (car && car->is_alive()) return true;
    m_engine->log().error(std::string("CarSceneManager::") + operation +
                          ": no car (missing or destroyed)");
    return false;
}

CarController* CarSceneManager::spawn(const Template& car_template, Vec3 position, Quat rotation,
                                      Transform* parent) {
    if (!car_template.valid()) {
        m_engine->log().error(
            "CarSceneManager::spawn: no car template" +
            (car_template.path().empty() ? std::string() : " at '" + car_template.path() + "'"));
        return nullptr;
    }
    GameObject* root = m_engine->instantiate(car_template, position, rotation, parent);
    if (!root) return nullptr;
    CarController* car = root->get<CarController>();
    if (!car) {
        m_engine->log().error("CarSceneManager::spawn: template '" + car_template.path() +
                              "' has no CarController on its root");
        // The instance already exists in the scene at this point, so it has to be destroyed or a
        // car nobody controls would stay behind. The previously active car is kept.
        m_engine->destroy(*root);
        return nullptr;
    }
    car->set_controllable(true);
    car->start_engine();
    set_active_car(car);
    return car;
}

bool CarSceneManager::replace_wheels(CarController* car, int index) {
    if (!check(car, "replace_wheels")) return false;
    // The negative test comes before the cast, which would turn -1 into a huge index. With three
    // sets, 0 to 2 pass, and the range test short-circuits before the element is read.
    if (index < 0 || static_cast<std::size_t>(index) >= m_wheel_sets.size() ||
        !m_wheel_sets[static_cast<std::size_t>(index)].valid()) {
        m_engine->log().error("CarSceneManager::replace_wheels: no wheel set " +
                              std::to_string(index) + " (there are " +
                              std::to_string(m_wheel_sets.size()) + ")");
        return false;
    }
    const Template& set = m_wheel_sets[static_cast<std::size_t>(index)];
    const std::size_t count = car->wheels().size();
    for (std::size_t i = 0; i < count; ++i) {
        GameObject* pivot = car->wheel_pivot(i);
        if (!pivot) continue;
        Transform& pt = pivot->transform();
        // Destruction waits until the end of the frame, so the child count and indices hold still
        // during this loop. The new model is added after it, otherwise it would be destroyed with
        // the old ones.
        for (std::size_t k = 0; k < pt.child_count(); ++k)
            m_engine->destroy(pt.child(k)->game_object());
        m_engine->instantiate(set, &pt, false);
    }
    return true;
}

bool CarSceneManager::set_front_camber(CarController* car, float degrees) {
    if (!check(car, "set_front_camber")) return false;
    car->set_front_camber(degrees);
    return true;
}

bool CarSceneManager::set_rear_camber(CarController* car, float degrees) {
    if (!check(car, "set_rear_camber")) return false;
    car->set_rear_camber(degrees);
    return true;
}

bool CarSceneManager::set_front_suspension_distance(CarController* car, float metres) {
    if (!check(car, "set_front_suspension_distance")) return false;
    car->set_front_suspension_distance(metres);
    return true;
}

bool CarSceneManager::set_rear_suspension_distance(CarController* car, float metres) {
    if (!check(car, "set_rear_suspension_distance")) return false;
    car->set_rear_suspension_distance(metres);
    return true;
}

} // namespace siren

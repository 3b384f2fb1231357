#pragma once
// The selected-car spawner: at the start of its scene, creates the player's selected garage car
// at a spawn point, as the player's car, controllable and with its engine running.

#include "platform/scene/engine.h"

#include <vector>

namespace siren {

class CarController;

class SelectedCarSpawner final : public Behaviour {
public:
    Ref<GameObject> SpawnPoint; ///< where the car appears (its position and local rotation)
    std::vector<Template> cars; ///< the drivable cars, in garage car-index order
    int selectedIndex = 0;      ///< read from "car_selected_index" at start

    /// Asserts the references the scene wires (see Component::check_wiring).
    void check_wiring() const override;
    /// Reads the selected car index and spawns that car. An index outside the list (a damaged
    /// save) logs an error and spawns the first car: the scene stays drivable.
    void on_start() override;
    /// The car spawned at start, or nullptr.
    CarController* spawned() const { return m_car.get(); }

private:
    Ref<CarController> m_car;
};

} // namespace siren

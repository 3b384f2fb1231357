#pragma once
// Creates the player's selected car from its template as a child of the spawn point.

#include "platform/scene/engine.h"

#include <string>

namespace siren {

class SpawnLevel final : public Behaviour {
public:
    Ref<GameObject> SpawnPoint;
    Ref<GameObject> car_container;

    /// Asserts the references the scene wires (see Component::check_wiring).
    void check_wiring() const override;
    /// Template path of the car with this garage index: "PoliceCar" + (index + 1) + "Obstacle".
    static std::string car_template_path(int car_index);

    void on_enable() override;
};

} // namespace siren

#pragma once
// On every car template: when the car starts, it takes its stored paint, wheel set, camber and
// suspension: those of the selected car (car_selected_index), or of the car index it is given
// (the garage's carousel shows each car, owned or not, as it drives once it is the player's).

#include "platform/scene/engine.h"

#include <memory>

namespace siren {

class Material;

class CarCustomizationLoader final : public Behaviour {
public:
    /// The car's paint material; its "_BaseColor" takes the stored colour.
    std::shared_ptr<Material> m_CarColorMaterial;
    /// The car whose stored customisation is applied; below 0: the selected car's, read at start.
    int car_index = -1;

    /// Applies the stored customisation to the CarController on this object. A stored wheel
    /// set outside the shared list logs its key and is skipped; the rest is applied.
    void on_start() override;
};

} // namespace siren

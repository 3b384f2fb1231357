#pragma once
// On every car template: when the car starts, it takes the selected car's stored paint, wheel
// set, camber and suspension (car_selected_index is read again for each of them).

#include "platform/scene/engine.h"

#include <memory>

namespace siren {

class Material;

class CarCustomizationLoader final : public Behaviour {
public:
    /// The car's paint material; its "_BaseColor" takes the stored colour.
    std::shared_ptr<Material> m_CarColorMaterial;

    /// Applies the stored customisation to the CarController on this object. A stored wheel
    /// set outside the shared list logs its key and is skipped; the rest is applied.
    void on_start() override;
};

} // namespace siren

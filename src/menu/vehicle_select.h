#pragma once
// The garage carousel: shows one car at a time on the stage and steps through the car templates
// with two arrows, without wrapping. An owned car becomes the selected car as soon as it is
// shown and PLAY appears; a car not owned shows the buy panel instead.

#include "platform/scene/engine.h"
#include "platform/ui/ui_event.h"
#include "progress/garage_carousel.h"

#include <vector>

namespace siren {

class CustomizationScript;

class VehicleSelect final : public Behaviour {
public:
    /// The car templates; the array index is the car index.
    std::vector<Template> cars;
    Ref<CustomizationScript> customizationScript; ///< not read by the carousel
    Ref<GameObject> buyPanel;
    Ref<GameObject> PlayBtn;
    /// The carousel position, shared with the purchase handlers.
    inline static int& carIndex = GarageCarousel::carIndex;
    Ref<GameObject> instantiatedCar;
    /// Called after every step to a car (scene wiring: names, figures, customisation tabs).
    ui::UiEvent<int> on_car_shown;

    /// Starts on the selected car (car_selected_index) when it is owned, else on the stored first
    /// car ("slected_car_id", 0 when absent; clamped into the list), with its ownership shown.
    void on_start() override;
    /// Steps to the next car; ignored on the last one.
    void NextCar();
    /// Steps to the previous car; ignored on the first one.
    void PrevCar();
    /// Creates car `index` at the origin and puts it under the carousel, facing its way. An
    /// index outside the list logs an error and creates nothing.
    void InstantiateCars(int index);
    /// True when car `index` is owned.
    bool is_owned(int index) const;

private:
    void step_to(int index);
    void show_ownership(int index);
};

} // namespace siren

#pragma once
// The garage customiser: holds the car being tuned and carries the handlers of the tuning
// sliders, the paint swatches and the wheel-set control. Each handler applies its value to the
// car at once and stores it for the selected car (car_selected_index), so the level car starts
// with it.

#include "platform/core/color.h"
#include "platform/scene/engine.h"

#include <vector>

namespace siren {

class CarController;

namespace ui {
class Slider;
}

/// Tuning ranges the car's physics handles well.
struct GarageCustomizerSettings {
    float camber_min = -10.0f;    ///< degrees
    float camber_max = 10.0f;     ///< degrees
    float suspension_min = 0.10f; ///< metres
    float suspension_max = 0.40f; ///< metres
};

class GarageCustomizer final : public Behaviour {
public:
    GarageCustomizerSettings settings;
    /// The paint swatches offered, in swatch order.
    std::vector<Color> paints;
    /// The shown car tuned by the handlers (empty until pointed).
    Ref<CarController> target;

    /// Points at the first car with a CarController in the scene (the carousel's car).
    void PointAtShownCar();
    /// Points at `car` (the carousel's wiring after every step).
    void point_at(CarController* car);

    void FrontCamberChanged(float degrees);
    void RearCamberChanged(float degrees);
    void FrontSuspensionChanged(float metres);
    void RearSuspensionChanged(float metres);
    /// Puts wheel set `index` (truncated) on the car and stores it under car_wheels_ + N.
    /// An index outside the shared list logs an error and changes nothing.
    void WheelSetChanged(float index);
    /// Paints the car with swatch `index` and stores it under car_color_ + N; a swatch outside
    /// the list logs an error and changes nothing.
    void PaintChanged(int index);

    /// The selected car's index, read from the saved state at each use.
    int selected_car() const;
};

} // namespace siren

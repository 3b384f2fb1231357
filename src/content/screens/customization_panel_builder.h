#pragma once
// The garage's customisation: the TUNING, RIMS and PAINT tabs and their panels (four tuning
// sliders, the wheel sets, the paint swatches). The tabs show only while the carousel shows an
// owned car, and each step of the carousel points the customiser at the new car.

#include "platform/scene/engine.h"

namespace siren {

struct GarageScreen;
class CustomizationScript;
class VehicleSelect;

/// Builds the tabs and panels on the garage screen and wires them to the carousel.
CustomizationScript& build_customization_panel(GarageScreen& garage, VehicleSelect& carousel);

} // namespace siren

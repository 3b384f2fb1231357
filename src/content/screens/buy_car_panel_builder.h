#pragma once
// The buy panel of a car the player does not own ("BuyCarPanel"): its price, BUY, and WATCH
// VIDEO with the counter of ads seen for this car.

#include "platform/scene/engine.h"

namespace siren {

class UIController;
class VehicleSelect;

/// Builds the hidden buy panel on the garage screen and returns it (the carousel's buyPanel).
/// A car bought or unlocked from it shows PLAY and its customisation at once.
GameObject& build_buy_car_panel(GameObject& garage, UIController& controller,
                                VehicleSelect& carousel);

} // namespace siren

#pragma once
// The buy panel of a car the player does not own ("BuyCarPanel"): its price, BUY, and WATCH
// VIDEO with the counter of ads seen for this car.

#include "platform/scene/engine.h"

namespace siren {

class UIController;

/// Builds the hidden buy panel on the garage screen and returns it (the carousel's buyPanel).
GameObject& build_buy_car_panel(GameObject& garage, UIController& controller);

} // namespace siren

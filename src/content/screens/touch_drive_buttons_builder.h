#pragma once
// The on-screen driving buttons (steer left and right, gas, brake, handbrake) of every screen the
// player drives from: each holds its action on the touch panel while pressed.

#include "platform/scene/engine.h"

namespace siren {

class TouchDrivePanel;

/// Builds the five driving buttons under `driving`, bound to `touch`; they are left out of
/// keyboard and gamepad navigation.
void build_touch_drive_buttons(GameObject& driving, TouchDrivePanel& touch);

} // namespace siren

#pragma once
// The garage's 3D backdrop: the showroom, the car carousel on its stage and the orbit camera.

#include "platform/scene/engine.h"

namespace siren {

class VehicleSelect;

/// Builds the showroom; returns the carousel (its car templates set, the rest for the screens).
VehicleSelect& build_garage_backdrop(Engine& engine);

} // namespace siren

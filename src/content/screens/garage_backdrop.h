#pragma once
// The garage's 3D backdrop: the showroom, car 0 on its stage and the slowly turning camera.

#include "platform/scene/engine.h"

namespace siren {

void build_garage_backdrop(Engine& engine);

} // namespace siren

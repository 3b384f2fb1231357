#pragma once
// The start-up screen: the title over a night street with flashing lights.

#include "platform/scene/engine.h"

namespace siren {

void build_start_up_screen(Engine& engine);

} // namespace siren

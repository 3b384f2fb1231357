#pragma once
// The loading screen: a dark card with a progress bar that follows the loader.

#include "platform/scene/engine.h"

namespace siren {

void build_load_screen(Engine& engine);

} // namespace siren

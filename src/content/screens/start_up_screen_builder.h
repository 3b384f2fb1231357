#pragma once
// The start-up screen: the title over a night street with flashing lights.

#include "platform/scene/engine.h"

namespace siren {

/// Radius (metres) of the two lamps, "GlowRed" and "GlowBlue".
inline constexpr float kStartUpLampRadius = 0.32f;

void build_start_up_screen(Engine& engine);

} // namespace siren

#pragma once
// The shop screen: free money for an ad (the pulsing offer), a way to the gifts, and back.

#include "platform/scene/engine.h"

namespace siren {

class UIController;

/// Builds the hidden shop screen and hands it to the controller.
GameObject& build_shop_screen(GameObject& canvas, UIController& controller);

} // namespace siren

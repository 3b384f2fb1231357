#pragma once
// The consent panel, shown by the menu controller at the very first start.

#include "platform/scene/engine.h"

namespace siren {

class UIController;

/// Builds the (inactive) consent panel on the menu canvas and hands it to the controller.
void build_consent_panel(GameObject& canvas, UIController& controller);

} // namespace siren

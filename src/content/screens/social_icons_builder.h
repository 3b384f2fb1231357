#pragma once
// The garage's follow-us and rate-us icons (each pays once) and the top bar's buttons.

#include "platform/scene/engine.h"

namespace siren {

struct GarageScreen;
class FacebookStarRewarder;
class QOBGifts;
class UIController;

/// Adds the two reward icons to the garage screen; returns their rewarder (its panels are set
/// by the settings panel's builder).
FacebookStarRewarder& add_social_icons(GarageScreen& garage, UIController& controller);
/// The top bar: + opens the shop, GIFTS the gifts panel (refreshed as it opens), SETTINGS the
/// settings panel.
void wire_top_bar(GarageScreen& garage, UIController& controller, QOBGifts& gifts,
                  GameObject& settings);

} // namespace siren

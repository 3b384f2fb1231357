#pragma once
// The gifts panel: money for visiting the game's pages and for an ad.

#include "platform/scene/engine.h"

namespace siren {

class QOBGifts;
struct GameSettings;

/// Builds the hidden gifts panel (its links from the settings file) and returns its gifts.
QOBGifts& build_gifts_panel(GameObject& canvas, const GameSettings& settings);

} // namespace siren

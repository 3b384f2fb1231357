#pragma once
// The cross-promotion popup of the menu: its widgets, the CrossPromotion behaviour that fills
// them, and the rule for when it shows. It shows once per run of the game, on the second and
// later menu visits, one second of game time after the menu opens (an interstitial in between
// holds that second), and only when no other panel of the menu is open then. It hides itself
// again when the feed gives no game.

#include "content/game_settings.h"
#include "platform/scene/engine.h"

namespace siren {

class CrossPromotion;

/// Keeps the popup's settings and what the run has seen: menu visits and whether the popup
/// has been shown. Installed by register_promo_popup; one per engine.
class PromoRun final : public EngineSystem {
public:
    CrossPromotionSettings settings;
    std::string bundled_feed_path;
    int menu_visits = 0;
    bool shown = false;
};

/// Installs the popup's run state with the settings file's [crosspromotion] values and the
/// bundled feed of `assets_dir`.
void register_promo_popup(Engine& engine, const CrossPromotionSettings& settings,
                          const std::string& assets_dir);

/// Builds the popup over the menu (its own canvas, above `menu_canvas`) and counts a menu
/// visit. Panels of `menu_canvas` (children named "...Panel" other than "MoneyPanel") that are
/// open keep it hidden. Returns the behaviour.
CrossPromotion& build_promo_popup(Engine& engine, GameObject& menu_canvas);

} // namespace siren

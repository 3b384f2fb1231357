/*
 * Builds the shop as a full-canvas layer with one offer card, hides it and stores it in the
 * controller, whose methods handle the ad and the closing. The FREE GIFTS button leaves here
 * without a listener, because the gifts panel is not known to this function; wire_top_bar finds it
 * later through the returned object.
 */
#include "content/screens/shop_screen_builder.h"

#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "menu/grow_and_shrink.h"
#include "progress/ui_controller.h"

namespace siren {

using namespace kit::palette;

GameObject& build_shop_screen(GameObject& canvas, UIController& controller) {
    GameObject& shop = kit::stretch(canvas, "ShopScreen");
    // At 0.78 opacity this dark layer lets about a fifth of what lies behind the shop show
    // through.
    shop.add<ui::Image>().color = {0.02f, 0.03f, 0.07f, 0.78f};
    // The name "Offer" is half of the path "Offer/Gifts" that wire_top_bar looks up. Renaming the
    // card or the button would leave FREE GIFTS without a listener and raise no error, as a failed
    // lookup is skipped there.
    GameObject& card = kit::panel(shop, {.name = "Offer",
                                         .size = {720, 420},
                                         .position = {0, 30},
                                         .color = kPanel,
                                         .corner = 26.0f})
                           .game_object();
    kit::label(card, {.name = "Heading",
                      .text = "SHOP",
                      .font_size = 44.0f,
                      .anchor = {0.5f, 0.0f},
                      .size = {500, 60},
                      .position = {0, 20}});
    kit::label(card, {.name = "Short",
                      .text = "Not enough money? Earn some here.",
                      .font_size = 24.0f,
                      .anchor = {0.5f, 0.0f},
                      .size = {640, 40},
                      .position = {0, 86},
                      .bold = false})
        .color = {0.8f, 0.85f, 0.95f, 1.0f};
    ui::Text& offer = kit::label(card, {.name = "OfferText",
                                        .text = "+10000 FREE!",
                                        .font_size = 40.0f,
                                        .size = {400, 60},
                                        .position = {0, -10}});
    offer.color = kGold;
    // Added to the label's own object, so the offer text pulses while the card and its buttons
    // keep still.
    GrowAndShrink& pulse = offer.game_object().add<GrowAndShrink>();
    // A gentler pulse than the default swing, so the offer stays inside its card.
    pulse.growthBound = 1.3f;
    pulse.shrinkBound = 0.9f;
    pulse.approachSpeed = 0.008f;
    // The same controller call as the action button of the settings' video panel, so both ways to
    // the ad share one path.
    kit::bind(kit::button(card, {.name = "WatchAd",
                                 .text = "WATCH AD",
                                 .anchor = {0.0f, 1.0f},
                                 .size = {300, 84},
                                 .position = {40, -36},
                                 .color = kGreen,
                                 .font_size = 32.0f}),
              controller, &UIController::ShowRewardedVideo);
    // Bound to the gifts panel by wire_top_bar (content/screens/social_icons_builder.h).
    kit::button(card, {.name = "Gifts",
                       .text = "FREE GIFTS",
                       .anchor = {1.0f, 1.0f},
                       .size = {300, 84},
                       .position = {-40, -36},
                       .color = kGold,
                       .font_size = 30.0f});
    kit::bind(kit::button(card, {.name = "Close",
                                 .text = "X",
                                 .anchor = {1.0f, 0.0f},
                                 .size = {60, 60},
                                 .position = {-16, 16},
                                 .color = kRed,
                                 .font_size = 28.0f}),
              controller, &UIController::Close);
    // Hidden only after the whole card is built; the controller gets the layer itself, so showing
    // it brings back the backdrop and the card together.
    shop.set_active(false);
    controller.m_ShopScene = &shop;
    return shop;
}

} // namespace siren

/*
 * Adds the follow and rate icons to the garage screen and connects the garage's shop, gifts and
 * settings buttons to the controller. The two functions are separate because they need different
 * things to exist: add_social_icons creates the rewarder that build_settings_panel takes, while
 * wire_top_bar needs the gifts and the shop already built.
 */
#include "content/screens/social_icons_builder.h"

#include "content/screens/garage_screen_builder.h"
#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "menu/facebook_star_rewarder.h"
#include "menu/qob_gifts.h"
#include "progress/ui_controller.h"

namespace siren {

using namespace kit::palette;

FacebookStarRewarder& add_social_icons(GarageScreen& garage, UIController& controller) {
    auto& rewarder = garage.screen.add<FacebookStarRewarder>();
    // Taken over at this moment, so the controller's money text must be set before the call; a
    // later change there does not reach the rewarder.
    rewarder.m_MoneyText = controller.m_MoneyText;
    ui::Button& follow = kit::button(garage.screen, {.name = "FollowIcon",
                                                     .text = "FOLLOW +10000",
                                                     .anchor = {1.0f, 0.0f},
                                                     .size = {230, 88},
                                                     .position = {-24, 116},
                                                     .color = kBlue,
                                                     .font_size = 20.0f});
    ui::Button& rate = kit::button(garage.screen, {.name = "RateIcon",
                                                   .text = "RATE +10000",
                                                   .anchor = {1.0f, 0.0f},
                                                   .size = {230, 88},
                                                   .position = {-24, 214},
                                                   .color = kGold,
                                                   .font_size = 20.0f});
    rewarder.m_FacebookIcon = &follow.game_object();
    rewarder.m_RatingIcon = &rate.game_object();
    // The icons open their panels; the panels' buttons pay.
    Ref<FacebookStarRewarder> r(&rewarder);
    // The listener holds its own Ref, since the local one ends with this function. Both checks run
    // at press time, so a press does nothing if the rewarder is gone or its panel is not set yet.
    // A second press leaves an open panel open, as this sets it active and does not toggle.
    follow.on_click.add_listener([r] {
        if (r && r->m_FacebookPanel) r->m_FacebookPanel->set_active(true);
    });
    rate.on_click.add_listener([r] {
        if (r && r->m_RatingPanel) r->m_RatingPanel->set_active(true);
    });
    return rewarder;
}

void wire_top_bar(GarageScreen& garage, UIController& controller, QOBGifts& gifts,
                  GameObject& shop) {
    kit::bind(garage.shop, controller, &UIController::ShowShopScreen);
    ui::Button* shop_gifts = nullptr;
    // The shop's gifts button is optional: if the path or the component is missing the pointer
    // stays null and the loop skips it, while the garage's own button is still wired.
    if (Transform* t = shop.transform().find("Offer/Gifts"))
        shop_gifts = t->game_object().get<ui::Button>();
    for (ui::Button* b : {&garage.gifts, shop_gifts}) {
        if (!b) continue;
        // Both gifts buttons get the same two listeners, the panel's toggle bound first and
        // HideTakedGifts second.
        kit::bind(*b, controller, &UIController::ShowHide, &gifts.game_object());
        kit::bind(*b, gifts, &QOBGifts::HideTakedGifts);
    }
    kit::bind(garage.settings, controller, &UIController::HideShowSettingsPanel);
}

} // namespace siren

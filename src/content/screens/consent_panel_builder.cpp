/*
 * Builds the terms panel with its text, the personalised ads switch and the ACCEPT button, and
 * leaves it hidden. The controller receives both the player's choices, through bound handlers, and
 * pointers to the panel and the switch, so that it can reach them later.
 */
#include "content/screens/consent_panel_builder.h"

#include "content/screens/menu_widgets.h"
#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "progress/ui_controller.h"

namespace siren {

using namespace kit::palette;

void build_consent_panel(GameObject& canvas, UIController& controller) {
    GameObject& tos =
        kit::panel(canvas,
                   {.name = "TOSPanel", .size = {780, 470}, .color = kPanel, .corner = 24.0f})
            .game_object();
    kit::label(tos, {.name = "Heading",
                     .text = "BEFORE YOU PLAY",
                     .font_size = 40.0f,
                     .anchor = {0.5f, 0.0f},
                     .size = {600, 60},
                     .position = {0, 30}});
    auto& body = kit::label(
        tos, {.name = "Body",
              .text = "Siren Stunts is free and shows ads between runs. Ads may use your device's "
                      "advertising id. By playing you accept the terms of service and the privacy "
                      "policy.",
              .font_size = 24.0f,
              .anchor = {0.5f, 0.5f},
              .size = {680, 140},
              .position = {0, -60},
              .bold = false});
    // The text is far longer than one line of the 680 unit box, so it has to wrap to stay inside
    // the panel.
    body.wrap = true;
    ui::Toggle& personalized =
        kit::toggle(tos, "PersonalizedAds", "Personalised ads", {0.5f, 0.5f}, {0, 70});
    // Bound to the value change rather than a click, so the handler follows the state of the
    // switch.
    kit::bind_value(personalized.on_value_changed, controller,
                    &UIController::TogglePersonalizedAds);
    controller.m_PersonalizedAdsToggle = &personalized;
    kit::bind(kit::button(tos, {.name = "Accept",
                                .text = "ACCEPT",
                                .anchor = {0.5f, 1.0f},
                                .size = {260, 70},
                                .position = {0, -30},
                                .color = kGreen,
                                .font_size = 32.0f}),
              controller, &UIController::HideShowAcceptTOS);
    // ACCEPT has two handlers, and this adds the second by finding the button again by name. The
    // name must match the one given above, as the result is used without a null test.
    kit::bind(*tos.transform().find("Accept")->game_object().get<ui::Button>(), controller,
              &UIController::SetTos);
    // The panel is already inactive when the controller gets it.
    tos.set_active(false);
    controller.m_TOSPanel = &tos;
}

} // namespace siren

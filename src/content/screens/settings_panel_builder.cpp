/*
 * Builds the settings dialog, the exit dialog and three offer dialogs, and wires their controls
 * mainly to QOBSettings for sound and graphics, UIController for panels and links, and
 * FacebookStarRewarder for the follow and rate rewards. The dialogs are created before the bottom
 * row of settings buttons, which needs their roots as targets; their own buttons are bound after
 * that. Later lookups go by the object names "Panel" and "Action", so those names must stay as
 * they are. The rewarder must already exist, and add_social_icons is what makes it.
 */
#include "content/screens/settings_panel_builder.h"

#include "content/game_settings.h"
#include "content/screens/menu_widgets.h"
#include "content/ui_bind.h"
#include "menu/button_states.h"
#include "menu/facebook_star_rewarder.h"
#include "menu/qob_settings.h"
#include "platform/audio/audio_mixer.h"
#include "progress/ui_controller.h"

namespace siren {

using namespace kit::palette;

namespace {

// A small panel with a line of text and one action button.
kit::Dialog offer_panel(GameObject& canvas, const char* name, const char* heading, const char* body,
                        const char* action, Color color) {
    kit::Dialog d = kit::dialog(canvas, name, heading, {600, 320});
    auto& text = kit::label(d.body, {.name = "Body",
                                     .text = body,
                                     .font_size = 24.0f,
                                     .size = {520, 90},
                                     .position = {0, -10},
                                     .bold = false});
    text.wrap = true;
    // Left unbound here: build_settings_panel finds the button again by the name "Action" and
    // attaches what a press does.
    kit::button(d.body, {.name = "Action",
                         .text = action,
                         .anchor = {0.5f, 1.0f},
                         .size = {280, 76},
                         .position = {0, -30},
                         .color = color,
                         .font_size = 28.0f});
    return d;
}

// Meant only for dialogs made by offer_panel. The lookup is not checked, so the body must have a
// child named "Action" that carries a button; the exit dialog, for one, has none.
ui::Button& action(kit::Dialog& d) {
    return *d.body.transform().find("Action")->game_object().get<ui::Button>();
}

} // namespace

SettingsPanels build_settings_panel(GameObject& canvas, UIController& controller,
                                    FacebookStarRewarder& rewarder, const GameSettings& settings) {
    kit::Dialog panel = kit::dialog(canvas, "SettingsPanel", "SETTINGS", {860, 560});
    controller.m_SettingsPanel = &panel.root;
    GameObject& body = panel.body;
    auto& qob = body.add<QOBSettings>();
    qob.audioMixer =
        body.engine().find_service<AudioMixer>(); // headless tests may run without sound
    // Both sliders work in decibels from -40 to 0. On that scale 0 leaves the level unchanged and
    // -20 is a tenth of the amplitude, so the music slider starts well below the effects slider,
    // which starts at 0.
    qob.musicVolume = &kit::slider(body,
                                   {.name = "Music",
                                    .caption = "MUSIC",
                                    .anchor = {0.0f, 0.0f},
                                    .size = {380, 70},
                                    .position = {40, 96},
                                    .min = -40.0f,
                                    .max = 0.0f,
                                    .value = -20.0f},
                                   {0, " dB"});
    qob.sfxVolume = &kit::slider(body,
                                 {.name = "Effects",
                                  .caption = "EFFECTS",
                                  .anchor = {1.0f, 0.0f},
                                  .size = {380, 70},
                                  .position = {-40, 96},
                                  .min = -40.0f,
                                  .max = 0.0f,
                                  .value = 0.0f},
                                 {0, " dB"});
    // Attached after the sliders have their starting values, so building them does not run the
    // setters through these listeners.
    kit::bind_value(qob.musicVolume->on_value_changed, qob, &QOBSettings::SetMusicVolume);
    kit::bind_value(qob.sfxVolume->on_value_changed, qob, &QOBSettings::SetSFXVolume);

    kit::label(body, {.name = "QualityCaption",
                      .text = "GRAPHICS",
                      .font_size = 22.0f,
                      .anchor = {0.0f, 0.0f},
                      .size = {300, 30},
                      .position = {40, 196},
                      .align = ui::TextAnchor::MiddleLeft});
    const char* names[] = {"LOW", "MEDIUM", "HIGH"};
    // Pointers to the three Ref fields let the loop fill A, B and C by index. The order must match
    // the names and the number handed to ChangeGraphicsQuality: LOW is 0 and A, MEDIUM is 1 and B,
    // HIGH is 2 and C.
    Ref<ui::Image>* images[] = {&qob.A, &qob.B, &qob.C};
    for (int q = 0; q < 3; ++q) {
        // The offsets come to 40, 305 and 570, so the last button ends at 820 and leaves the same
        // margin of 40 on the right of the 860-wide panel.
        ui::Button& b =
            kit::button(body, {.name = std::string("Quality") + names[q],
                               .anchor = {0.0f, 0.0f},
                               .size = {250, 70},
                               .position = {40.0f + static_cast<float>(q) * 265.0f, 232},
                               .color = kWhite,
                               .font_size = 26.0f});
        // The button is given no text of its own; a separate label is added so that its colour and
        // outline can be set to suit the white background.
        ui::Text& label =
            kit::label(b.game_object(),
                       {.name = "Label", .text = names[q], .font_size = 26.0f, .size = {250, 70}});
        label.color = {0.05f, 0.07f, 0.12f, 1.0f};
        label.outline = false; // dark on the light button
        *images[q] = b.game_object().get<ui::Image>();
        kit::bind(b, qob, &QOBSettings::ChangeGraphicsQuality, q);
    }

    // ABOUT shows a few lines on the game on every other press.
    ui::Button& about = kit::button(body, {.name = "About",
                                           .text = "ABOUT",
                                           .anchor = {0.0f, 0.0f},
                                           .size = {150, 56},
                                           .position = {40, 330},
                                           .color = kPanelLight,
                                           .font_size = 22.0f});
    ui::Text& about_text = kit::label(
        body, {.name = "AboutText",
               .text = "Siren Stunts: drive, jump and earn your way through three worlds.",
               .font_size = 20.0f,
               .anchor = {0.0f, 0.0f},
               .size = {600, 56},
               .position = {206, 330},
               .align = ui::TextAnchor::MiddleLeft,
               .bold = false});
    about_text.game_object().set_active(false);
    auto& states = about.game_object().add<ButtonStates>();
    states.m_State = &about_text.game_object();
    kit::bind(about, states, &ButtonStates::ChangeState);

    // SettingsPanels holds references, so all five must be supplied at once and in the order of
    // its fields: settings, exit, follow, rating, video. Swapping two would still compile but send
    // buttons to the wrong panel. Only the dialogs' roots are kept, which is why the bodies are
    // looked up again below.
    SettingsPanels out{
        panel.root, kit::dialog(canvas, "ExitGamePanel", "QUIT THE GAME?", {600, 300}).root,
        offer_panel(canvas, "FacebookPanel", "FOLLOW US",
                    "Follow Siren Stunts and get 10000 for it.", "FOLLOW +10000", kBlue)
            .root,
        offer_panel(canvas, "RatingPanel", "RATE US", "Enjoying the game? Rate it and get 10000.",
                    "RATE +10000", kGold)
            .root,
        offer_panel(canvas, "VideoPanel", "FREE MONEY", "Watch a short ad and get 10000.",
                    "WATCH +10000", kGreen)
            .root};

    // The row of ways out of the settings: each closes settings and opens its own panel.
    struct Way {
        // The handler is bound for each way; opens is the panel to toggle as well, or null where
        // this function builds no such panel, as for PRIVACY.
        const char* name;
        const char* text;
        void (UIController::*handler)();
        GameObject* opens;
        Color color;
    };
    const Way ways[] = {
        {"Privacy", "PRIVACY", &UIController::HideShowAcceptTOS, nullptr, kPanelLight},
        {"Follow", "FOLLOW", &UIController::HideShowFacebookPanel, &out.follow, kBlue},
        {"Rate", "RATE", &UIController::HideShowRatingPanel, &out.rating, kGold},
        {"FreeMoney", "+10000", &UIController::HideShowVideoPanel, &out.video, kGreen},
        {"ExitGame", "EXIT", &UIController::HideShowExitGamePanel, &out.exit_game, kRed}};
    float x = 40.0f;
    for (const Way& w : ways) {
        // Buttons are 142 wide and start 156 apart, at 40, 196, 352, 508 and 664, so the fifth
        // ends at 806 inside the 860-wide panel. A sixth at 820 would not fit.
        ui::Button& b = kit::button(body, {.name = w.name,
                                           .text = w.text,
                                           .anchor = {0.0f, 1.0f},
                                           .size = {142, 70},
                                           .position = {x, -40},
                                           .color = w.color,
                                           .font_size = 22.0f});
        // With a panel given, the button gets two listeners, the panel's toggle bound ahead of the
        // controller's handler.
        if (w.opens) kit::bind(b, controller, &UIController::ShowHide, w.opens);
        kit::bind(b, controller, w.handler);
        x += 156.0f;
    }

    // Relies on the dialog's content object being a child of the root named "Panel"; the result is
    // used without a check.
    GameObject& exit_body = out.exit_game.transform().find("Panel")->game_object();
    kit::bind(kit::button(exit_body, {.name = "Yes",
                                      .text = "QUIT",
                                      .anchor = {0.0f, 1.0f},
                                      .size = {220, 76},
                                      .position = {60, -40},
                                      .color = kRed,
                                      .font_size = 30.0f}),
              controller, &UIController::ExitGame);
    kit::bind(kit::button(exit_body, {.name = "No",
                                      .text = "PLAY ON",
                                      .anchor = {1.0f, 1.0f},
                                      .size = {220, 76},
                                      .position = {-60, -40},
                                      .color = kGreen,
                                      .font_size = 30.0f}),
              controller, &UIController::ShowHide, &out.exit_game);

    // The FOLLOW and RATE icons from add_social_icons read these two fields when pressed, so they
    // open nothing until this point has been reached. The video panel has no icon there and stays
    // with the controller.
    rewarder.m_FacebookPanel = &out.follow;
    rewarder.m_RatingPanel = &out.rating;
    kit::Dialog follow{out.follow, out.follow.transform().find("Panel")->game_object()};
    kit::Dialog rating{out.rating, out.rating.transform().find("Panel")->game_object()};
    kit::Dialog video{out.video, out.video.transform().find("Panel")->game_object()};
    // One press does both things: the link is bound first, the reward second. RATE is wired the
    // same way with its own link and reward method.
    kit::bind(action(follow), controller, &UIController::GoToLink, settings.gift_social);
    kit::bind(action(follow), rewarder, &FacebookStarRewarder::RewardFacebook);
    kit::bind(action(rating), controller, &UIController::GoToLink, settings.gift_rating);
    kit::bind(action(rating), rewarder, &FacebookStarRewarder::RewardRating);
    // No link or rewarder is involved here: the controller is asked for the video, and the second
    // listener toggles the offer panel.
    kit::bind(action(video), controller, &UIController::ShowRewardedVideo);
    kit::bind(action(video), controller, &UIController::ShowHide, &out.video);
    return out;
}

} // namespace siren

#pragma once
// The settings panel (music and effects volume, graphics quality, and the ways to the privacy,
// follow, rating, free-money and exit panels) and those four small panels.

#include "platform/scene/engine.h"

namespace siren {

class FacebookStarRewarder;
class UIController;
struct GameSettings;

/// The panels the back key closes, top first.
struct SettingsPanels {
    GameObject& settings;
    GameObject& exit_game;
    GameObject& follow;
    GameObject& rating;
    GameObject& video;
};

/// Builds the hidden settings panel and its four panels and hands them to the controller and
/// the social rewarder.
SettingsPanels build_settings_panel(GameObject& canvas, UIController& controller,
                                    FacebookStarRewarder& rewarder, const GameSettings& settings);

} // namespace siren

#include "content/game_content.h"
#include "content/game_sounds.h"
#include "content/promo_popup.h"
#include "content/save_notice.h"
#include "content/screens/consent_panel.h"
#include "content/screens/garage_backdrop.h"
#include "content/screens/garage_screen.h"
#include "content/screens/level_panel.h"
#include "content/ui_kit.h"
#include "progress/ui_controller.h"

namespace siren {

// The garage menu: the showroom behind the garage screen, the level panel and the consent panel.
void build_menu_scene(Engine& e) {
    build_garage_backdrop(e);
    GameSounds::add_music(e.create_object("Music"));
    GameObject& canvas = kit::canvas(e, "MenuCanvas");
    auto& controller = e.create_object("UIController").add<UIController>();

    GameObject& garage = build_garage_screen(canvas, controller);
    LevelPanel& level_panel = build_level_panel(canvas, garage);
    add_play_button(garage, level_panel);
    build_consent_panel(canvas, controller);
    build_promo_popup(e, canvas);
    build_save_notice(canvas);
}

} // namespace siren

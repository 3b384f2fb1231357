/*
 * Assembles the garage menu in one pass: each builder returns objects that later builders take as
 * arguments, so the order of calls follows those dependencies. The controller and the carousel
 * feed the garage screen, the garage screen feeds the buying, customization and level panels, and
 * the level panel feeds the mode panels and the play button. Once the panels exist they are
 * registered with a back stack, which the back key drives.
 */
#include "content/game_content.h"
#include "content/game_sounds.h"
#include "content/promo_popup.h"
#include "content/save_notice.h"
#include "content/screens/buy_car_panel_builder.h"
#include "content/screens/consent_panel_builder.h"
#include "content/screens/customization_panel_builder.h"
#include "content/screens/garage_backdrop_builder.h"
#include "content/screens/garage_screen_builder.h"
#include "content/screens/gifts_panel_builder.h"
#include "content/screens/level_panel_builder.h"
#include "content/screens/map_panel_builder.h"
#include "content/screens/settings_panel_builder.h"
#include "content/screens/shop_screen_builder.h"
#include "content/screens/social_icons_builder.h"
#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "menu/back_key.h"
#include "menu/customization_script.h"
#include "menu/facebook_star_rewarder.h"
#include "menu/level_panel.h"
#include "menu/menu_back_stack.h"
#include "menu/qob_gifts.h"
#include "menu/vehicle_select.h"
#include "progress/ui_controller.h"

namespace siren {

// The garage menu: the showroom with the car carousel behind the garage screen, and every
// panel the menu opens over it.
void build_menu_scene(Engine& e, const GameSettings& settings) {
    // The controller first: its start-up (car 0 owned on a first run) comes before the
    // carousel shows its first car.
    auto& controller = e.create_object("UIController").add<UIController>();
    VehicleSelect& carousel = build_garage_backdrop(e);
    GameSounds::add_music(e.create_object("Music"));
    GameObject& canvas = kit::canvas(e, "MenuCanvas");

    // Built before the panels below because they attach to it: the buy panel and the play button
    // go under garage.screen, and the result is stored in the carousel's pointers.
    GarageScreen garage = build_garage_screen(canvas, controller, carousel);
    carousel.buyPanel = &build_buy_car_panel(garage.screen, controller, carousel);
    CustomizationScript& customization = build_customization_panel(garage, carousel);
    FacebookStarRewarder& rewarder = add_social_icons(garage, controller);
    LevelPanel& level_panel = build_level_panel(canvas, garage.screen);
    ModePanels modes = build_mode_panels(canvas, controller, level_panel.game_object());
    carousel.PlayBtn = &add_play_button(garage.screen, level_panel).game_object();
    GameObject& shop = build_shop_screen(canvas, controller);
    QOBGifts& gifts = build_gifts_panel(canvas, settings); // over the shop, which opens it
    SettingsPanels panels = build_settings_panel(canvas, controller, rewarder, settings);
    build_consent_panel(canvas, controller);
    wire_top_bar(garage, controller, gifts, shop);

    // The back key closes the topmost panel; in the garage itself it asks before quitting.
    auto& back = canvas.add<MenuBackStack>();
    // The callbacks below outlive this function, so they capture these Ref handles by value and
    // test each one before use, instead of holding plain references.
    Ref<CustomizationScript> script(&customization);
    Ref<GameObject> arrows(&garage.arrows);
    Ref<LevelPanel> levels(&level_panel);
    Ref<UIController> ui(&controller);
    // The pointers are read once, here, so the customization panel must already be built.
    GameObject* customization_panels[] = {customization.m_Sticker.get(), customization.m_Rims.get(),
                                          customization.m_Paint.get()};
    // Backing out of any one of the three hides them all and brings back the garage arrows.
    for (GameObject* p : customization_panels)
        back.add(*p, [script, arrows] {
            if (script) script->hide_all();
            if (arrows) arrows->set_active(true);
        });
    // The shop and the level panel close through their own Close methods, while the panels added
    // without a callback leave closing to the stack.
    back.add(shop, [ui] {
        if (ui) ui->Close();
    });
    back.add(level_panel.game_object(), [levels] {
        if (levels) levels->Close();
    });
    back.add(modes.maps);
    back.add(modes.highways);
    back.add(gifts.game_object());
    back.add(panels.settings);
    back.add(panels.follow);
    back.add(panels.rating);
    back.add(panels.video);
    // Dereferenced at once, so m_TOSPanel must be set by this point; keep this after
    // build_consent_panel.
    back.add(*controller.m_TOSPanel);
    back.exit_panel = &panels.exit_game;
    kit::bind(canvas.add<BackKey>(), back, &MenuBackStack::Back);
    build_promo_popup(e, canvas);
    build_save_notice(canvas);
}

} // namespace siren

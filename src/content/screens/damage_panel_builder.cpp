/*
 * Builds the health panel and the cracked glass overlay, then hands their parts to one CarDamage
 * component on the panel. That component gets all it works with from here: the pictures, the
 * label, the overlay, the fail screen and the level script. The overlay is a sibling of the panel,
 * not a child, so it can cover the whole view and be switched separately.
 */
#include "content/screens/damage_panel_builder.h"

#include "content/screens/damage_pictures.h"
#include "content/ui_kit.h"
#include "race/car_damage.h"
#include "race/end_level_script.h"

namespace siren {

using namespace kit::palette;

CarDamage& build_damage_panel(const RaceScreen& race, GameObject& fail_screen) {
    GameObject& controls = *race.controls;
    // The overlay lies under every other widget of the canvas: the cracks cover the view, not
    // the buttons.
    GameObject& cracked = kit::stretch(controls, "CrackedScreen");
    cracked.transform().set_sibling_index(0);
    cracked.add<ui::Image>().sprite = cracked_glass_picture();
    cracked.set_active(false);

    GameObject& panel = kit::panel(controls, {.name = "DamagePanel",
                                              .anchor = {0.0f, 0.0f},
                                              .size = {250, 100},
                                              .position = {20, 20},
                                              .color = kPanel,
                                              .corner = 16.0f})
                            .game_object();
    GameObject& picture = kit::box(
        panel, {.name = "Car", .anchor = {0.0f, 0.5f}, .size = {140, 70}, .position = {10, 0}});
    auto& image = picture.add<ui::Image>();
    // Keeps the car's proportions when the picture does not match the 140 x 70 box.
    image.preserve_aspect = true;
    ui::Text& health = kit::label(panel, {.name = "Health",
                                          .text = "100%",
                                          .font_size = 34.0f,
                                          .anchor = {1.0f, 0.5f},
                                          .size = {100, 60},
                                          .position = {-8, 0}});
    auto& damage = panel.add<CarDamage>();
    // The order matters: list position 0 is the intact car, 1 the damaged one and 2 the wreck.
    for (int i = 0; i < 3; ++i)
        damage.carImages.push_back(car_damage_picture(i));
    // The component gets the picture's object, whose image has no sprite yet at this point.
    damage.carDmgImage = &picture;
    damage.DamageTxt = &health;
    damage.FailScreen = &fail_screen;
    damage.crackedScreenImage = &cracked;
    damage.level = race.level;
    return damage;
}

} // namespace siren

/*
 * Lays out the race readouts under the driving controls and hands their texts and images to a
 * RaceHud component, which works on them from then on. It also adds RaceFocus to the in-race
 * canvas and connects it to the level and the pause menu. Several parts are found by object name
 * or component rather than passed in, so the touch buttons, the end screen and the pause panel
 * have to be built first. A named object that is not found is skipped without an error.
 */
#include "content/screens/race_hud_screen_builder.h"

#include "content/game_sounds.h"
#include "content/ui_kit.h"
#include "platform/prefs/prefs_system.h"
#include "progress/saved_state.h"
#include "race/end_level_script.h"
#include "race/pause_menu.h"
#include "race/race_focus.h"
#include "race/race_hud.h"

namespace siren {

using namespace kit::palette;

namespace {

constexpr Color kHudPanel{0.06f, 0.08f, 0.14f, 0.72f};
constexpr Color kCaption{0.72f, 0.78f, 0.9f, 1.0f};

// Returns the text it was given, so a label can be created, styled and stored in one expression.
// It overwrites the whole colour, alpha included, so a different alpha has to be set after the
// call.
ui::Text& outlined(ui::Text& t, Color color = kWhite) {
    t.color = color;
    t.outline = true;
    t.outline_width = 2.0f;
    return t;
}

} // namespace

// The HUD object is a stretched child of the driving controls, so it is hidden whenever they are.
// The returned reference belongs to the scene; the replay builder takes it to connect the viewer.
RaceHud& build_race_hud(const RaceScreen& race, const RaceHudOptions& options) {
    GameObject& driving = *race.driving;
    GameSounds& sounds =
        driving.engine().service<GameSounds>(); // an engine system: outlives the HUD
    GameObject& root = kit::stretch(driving, "Hud");
    auto& hud = root.add<RaceHud>();
    hud.level = race.level;
    hud.best_time_key = options.best_time_key;
    hud.settings.always_show_touch = options.controls.always_show_touch;

    // Top centre: the race clock over the par and best times.
    GameObject& clock = kit::panel(root, {.name = "ClockPanel",
                                          .anchor = {0.5f, 0.0f},
                                          .size = {380, 112},
                                          .position = {0, 14},
                                          .color = kHudPanel,
                                          .corner = 18.0f})
                            .game_object();
    // The texts given here are placeholders that hold the layout until RaceHud writes real values;
    // par and best start without text.
    hud.clock = &outlined(kit::label(clock, {.name = "Clock",
                                             .text = "0:00.00",
                                             .font_size = 54.0f,
                                             .anchor = {0.5f, 0.0f},
                                             .size = {360, 62},
                                             .position = {0, 6}}));
    // Par and best share the row below the clock: with insets of 10 in a panel 380 wide they cover
    // 10 to 190 and 190 to 370, meeting in the middle without overlap.
    hud.par = &outlined(kit::label(clock, {.name = "Par",
                                           .font_size = 24.0f,
                                           .anchor = {0.0f, 0.0f},
                                           .size = {180, 34},
                                           .position = {10, 70}}),
                        kCaption);
    hud.best = &outlined(kit::label(clock, {.name = "Best",
                                            .font_size = 24.0f,
                                            .anchor = {1.0f, 0.0f},
                                            .size = {180, 34},
                                            .position = {-10, 70}}),
                         kGold);

    // Under the clock: the split against the best run, at each checkpoint and at the finish.
    ui::Text& split = outlined(kit::label(root, {.name = "Split",
                                                 .font_size = 46.0f,
                                                 .anchor = {0.5f, 0.0f},
                                                 .size = {360, 60},
                                                 .position = {0, 132}}));
    // Thicker than the 2 that outlined gives, as this text stands on the race picture with no
    // panel behind it. It starts at 132, just under the clock panel, which ends at 14 + 112 = 126.
    split.outline_width = 3.0f;
    hud.split = &split;
    // The end screen has a split text of its own. Without an end screen at this point the HUD's
    // end_split stays unset, which is why that screen is built earlier.
    if (Transform* end = race.controls->transform().find("EndScreen/Split"))
        hud.end_split = end->game_object().get<ui::Text>();

    // Top left: checkpoints passed of the level's total; the panel flashes at each one. Bump
    // levels have the damage panel in that corner: the checkpoints go under it.
    const int type = driving.engine().service<PrefStore>().get_int(saved_state::kGameplayType);
    // The stored integer is turned into the enum before the comparison. The choice is made once
    // here, so a change of the stored type does not move a panel that is already built.
    const bool bumps = saved_state::gameplay_type(type) == GameplayType::Bumps;
    ui::Image& cp = kit::panel(root, {.name = "CheckpointPanel",
                                      .anchor = {0.0f, 0.0f},
                                      .size = {230, 112},
                                      .position = {bumps ? 20.0f : 24.0f, bumps ? 132.0f : 14.0f},
                                      .color = kHudPanel,
                                      .corner = 18.0f});
    // The HUD gets the image itself, not just the count inside it, because the flash works on the
    // panel.
    hud.checkpoint_panel = &cp;
    outlined(kit::label(cp.game_object(), {.name = "Caption",
                                           .text = "CHECKPOINTS",
                                           .font_size = 22.0f,
                                           .anchor = {0.5f, 0.0f},
                                           .size = {220, 32},
                                           .position = {0, 10}}),
             kCaption);
    hud.checkpoints = &outlined(kit::label(cp.game_object(), {.name = "Count",
                                                              .text = "0 / 0",
                                                              .font_size = 50.0f,
                                                              .anchor = {0.5f, 0.0f},
                                                              .size = {220, 60},
                                                              .position = {0, 44}}));
    ui::Text& banner = outlined(kit::label(root, {.name = "CheckpointBanner",
                                                  .font_size = 56.0f,
                                                  .anchor = {0.5f, 0.3f},
                                                  .size = {900, 80}}),
                                kGold);
    banner.outline_width = 3.0f;
    // Transparent from the start, so the banner is invisible until its alpha is raised. This has
    // to follow outlined, which would set the colour back to opaque gold.
    banner.color.a = 0.0f;
    hud.checkpoint_banner = &banner;
    // The clip is looked up in the bank when the event fires, not when the HUD is built. The
    // lambda refers to the sound service itself, so it stays valid after this function returns.
    hud.on_checkpoint.add_listener([&sounds] { sounds.play(sounds.bank().beep_long, 0.7f); });

    // Top row, right of the clock: the speedometer, clear of the car and of the touch buttons.
    GameObject& speedo = kit::panel(root, {.name = "Speedometer",
                                           .anchor = {0.5f, 0.0f},
                                           .size = {170, 112},
                                           .position = {295, 14},
                                           .color = kHudPanel,
                                           .corner = 18.0f})
                             .game_object();
    // The panel around this text is 170 wide and centred 295 right of the middle, so it covers 210
    // to 380. The clock panel ends at 190, which leaves a gap of 20.
    hud.speed = &outlined(kit::label(speedo, {.name = "Speed",
                                              .text = "0",
                                              .font_size = 58.0f,
                                              .anchor = {0.5f, 0.0f},
                                              .size = {160, 66},
                                              .position = {0, 6}}));
    outlined(kit::label(speedo, {.name = "Unit",
                                 .text = "km/h",
                                 .font_size = 24.0f,
                                 .anchor = {0.5f, 0.0f},
                                 .size = {160, 34},
                                 .position = {0, 70}}),
             kCaption);

    // These must match the object names of the touch buttons exactly; a button renamed there would
    // silently drop out of the HUD's list.
    for (const char* name : {"Left", "Right", "Gas", "Brake", "Handbrake"})
        if (Transform* t = driving.transform().find(name))
            hud.touch_buttons.emplace_back(&t->game_object());

    // Who gets the arrows, Enter and Escape.
    auto& focus = race.controls->add<RaceFocus>();
    focus.level = race.level;
    // Taken from the canvas, where the pause panel builder put it. Built in the other order, the
    // focus would have no pause menu to work with.
    focus.pause = race.controls->get<PauseMenu>();
    return hud;
}

} // namespace siren

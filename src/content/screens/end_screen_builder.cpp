/*
 * Assembles the panel for a finished level under the race controls: a heading, three stars, a row
 * of figures and three buttons. EndScreenResults is given pointers to the widgets that carry the
 * result, and EndScreenFunctions answers NEXT LEVEL, while RESTART and GARAGE go straight to the
 * level's EndLevelScript. The finished panel is switched off and then stored in that script, which
 * is how the level reaches it.
 */
#include "content/screens/end_screen_builder.h"

#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "race/end_level_script.h"
#include "race/end_screen_functions.h"
#include "race/end_screen_results.h"

namespace siren {

using namespace kit::palette;

// Both race.level and race.controls must point to live objects before the call, since they are
// dereferenced here.
void build_end_screen(const RaceScreen& race) {
    EndLevelScript& els = *race.level;
    GameObject& end =
        kit::panel(*race.controls,
                   {.name = "EndScreen", .size = {760, 500}, .color = kPanel, .corner = 26.0f})
            .game_object();
    auto& functions = end.add<EndScreenFunctions>();
    kit::label(end, {.name = "Heading",
                     .text = "LEVEL COMPLETE",
                     .font_size = 52.0f,
                     .anchor = {0.5f, 0.0f},
                     .size = {680, 70},
                     .position = {0, 30}})
        .color = kGold;
    auto& results = end.add<EndScreenResults>();
    // Star i sits (i - 1) * 84 units from the centre, so the three land at -84, 0 and 84 with 4
    // units between the 80-wide labels. The slots in results.stars follow the same left-to-right
    // order.
    for (int i = 0; i < 3; ++i)
        results.stars[i] = &kit::label(end, {.name = "Star" + std::to_string(i + 1),
                                             .text = "\u2605",
                                             .font_size = 72.0f,
                                             .anchor = {0.5f, 0.0f},
                                             .size = {80, 80},
                                             .position = {static_cast<float>(i - 1) * 84.0f, 98}});
    // Time, split and reward share the row at y 175, anchored at a quarter, half and three
    // quarters of the panel's width.
    results.time = &kit::label(end, {.name = "Time",
                                     .font_size = 30.0f,
                                     .anchor = {0.25f, 0.0f},
                                     .size = {220, 50},
                                     .position = {0, 175}});
    // The finish split against the best run (RaceHud fills it; empty without a best run).
    kit::label(end, {.name = "Split",
                     .font_size = 30.0f,
                     .anchor = {0.5f, 0.0f},
                     .size = {200, 50},
                     .position = {0, 175}});
    ui::Text& reward = kit::label(end, {.name = "Reward",
                                        .text = "+1000",
                                        .font_size = 30.0f,
                                        .anchor = {0.75f, 0.0f},
                                        .size = {220, 50},
                                        .position = {0, 175}});
    reward.color = kGreen;
    // The results take the reward's whole object, whereas the time is handed over as its text
    // component.
    results.reward = &reward.game_object();
    kit::bind(kit::button(end, {.name = "Next",
                                .text = "NEXT LEVEL",
                                .anchor = {0.5f, 1.0f},
                                .size = {420, 88},
                                .position = {0, -136},
                                .color = kGreen,
                                .font_size = 36.0f}),
              functions, &EndScreenFunctions::NextLevel);
    kit::bind(kit::button(end, {.name = "Restart",
                                .text = "RESTART",
                                .anchor = {0.0f, 1.0f},
                                .size = {210, 88},
                                .position = {30, -30},
                                .color = kBlue}),
              els, &EndLevelScript::RestartLevel);
    kit::bind(kit::button(end, {.name = "Garage",
                                .text = "GARAGE",
                                .anchor = {1.0f, 1.0f},
                                .size = {210, 88},
                                .position = {-30, -30},
                                .color = kGrey}),
              els, &EndLevelScript::GoGarage);
    // Switched off once its children are in place, so the screen stays hidden until something
    // activates the object stored in endScreen.
    end.set_active(false);
    els.endScreen = &end;
}

} // namespace siren

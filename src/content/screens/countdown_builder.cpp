/*
 * Adds three labels to the race controls: two for the start, each with a beep when shown, and a
 * number for the end of the level. The start labels work through their own CountdownLabel
 * components, while the end number is handed to the level script and to an EndCountDisplay on the
 * same object. Both race.controls and race.level must be set before the call.
 */
#include "content/screens/countdown_builder.h"

#include "content/game_sounds.h"
#include "content/ui_kit.h"
#include "race/countdown_label.h"
#include "race/end_count_display.h"
#include "race/end_level_script.h"

namespace siren {

using namespace kit::palette;

void build_countdown(const RaceScreen& race) {
    GameObject& controls = *race.controls;
    GameSounds& sounds =
        controls.engine().service<GameSounds>(); // an engine system: outlives the labels

    ui::Text& ready = kit::label(controls, {.name = "Ready",
                                            .text = "READY",
                                            .font_size = 110.0f,
                                            .anchor = {0.5f, 0.4f},
                                            .size = {800, 140}});
    ready.color = kGold;
    ready.outline_width = 3.0f;
    ready.game_object().add<CountdownLabel>().on_shown.add_listener(
        [&sounds] { sounds.play(sounds.bank().beep_short, 0.8f); });

    // Uses the same anchor as READY, so the two share one place on the screen and are meant to
    // appear in turn.
    ui::Text& go = kit::label(controls, {.name = "Go",
                                         .text = "GO!",
                                         .font_size = 130.0f,
                                         .anchor = {0.5f, 0.4f},
                                         .size = {800, 160}});
    go.color = kGreen;
    go.outline_width = 3.0f;
    auto& go_label = go.game_object().add<CountdownLabel>();
    // Only GO! sets its own time; READY keeps the default of CountdownLabel.
    go_label.seconds = 1.2f;
    go_label.on_shown.add_listener([&sounds] { sounds.play(sounds.bank().beep_long, 0.8f); });

    EndLevelScript& els = *race.level;
    // The level script keeps a pointer to this label, and the component added below points at it
    // too, so both work on one text.
    els.countScreenText = &kit::label(controls, {.name = "CountText",
                                                 .text = "3",
                                                 .font_size = 90.0f,
                                                 .anchor = {0.5f, 0.25f},
                                                 .size = {300, 120}});
    els.countScreenText->color = kGold;
    els.countScreenText->game_object().add<EndCountDisplay>().text = els.countScreenText;
}

} // namespace siren

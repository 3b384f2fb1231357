/*
 * Builds the driving overlay, end screen and exit question of a timed score run and ties them to
 * the components that drive them. The canvas carries InRaceUIScript and ScoreRunClock, and a
 * separate object carries ScoreCreator; labels made here are stored in the fields of the clock and
 * the scorer. The buttons made here go the other way, to InRaceUIScript methods. The returned
 * ScoreRunScreen hands the parts to the scene, which still has to connect its scoring source.
 */
#include "content/screens/score_run_screen_builder.h"

#include "content/screens/touch_drive_buttons_builder.h"
#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "platform/car/touch_drive_panel.h"
#include "progress/saved_state.h"
#include "race/in_race_ui_script.h"
#include "race/score_creator.h"
#include "race/score_run_clock.h"

namespace siren {

using namespace kit::palette;

namespace {

// A row of the end screen: a caption, the figure and the money it pays.
void end_row(GameObject& end, const char* name, std::string_view caption, float y,
             Ref<ui::Text>& figure, Ref<ui::Text>& money) {
    // Captions hang from the left edge and money from the right with the same 50-unit inset, and
    // the figure is anchored at 55 percent, which keeps the three columns apart. Object names come
    // from one stem: "TopSpeed" gives "TopSpeedCaption", "TopSpeed" and "TopSpeedMoney".
    kit::label(end, {.name = std::string(name) + "Caption",
                     .text = caption,
                     .font_size = 28.0f,
                     .anchor = {0.0f, 0.0f},
                     .size = {300, 44},
                     .position = {50, y},
                     .align = ui::TextAnchor::MiddleLeft});
    // The figure and money labels go back through the reference parameters, which the caller
    // points at ScoreCreator fields.
    figure = &kit::label(end, {.name = std::string(name),
                               .text = "0",
                               .font_size = 28.0f,
                               .anchor = {0.55f, 0.0f},
                               .size = {200, 44},
                               .position = {0, y}});
    ui::Text& m = kit::label(end, {.name = std::string(name) + "Money",
                                   .text = "0",
                                   .font_size = 28.0f,
                                   .anchor = {1.0f, 0.0f},
                                   .size = {200, 44},
                                   .position = {-50, y},
                                   .align = ui::TextAnchor::MiddleRight});
    m.color = kGreen;
    money = &m;
}

} // namespace

ScoreRunScreen build_score_run_screen(Engine& e, const ScoreRunScreenSpec& spec) {
    ScoreRunScreen screen;
    GameObject& canvas = kit::canvas(e, "InRaceUI", 1);
    if (spec.parent) canvas.transform().set_parent(spec.parent, false);
    auto& ui = canvas.add<InRaceUIScript>();
    // The scorer gets an object of its own beside the canvas, so it has to be parented separately
    // to end up under spec.parent as well.
    auto& score = e.create_object("ScoreController").add<ScoreCreator>();
    if (spec.parent) score.transform().set_parent(spec.parent, false);
    screen.canvas = &canvas;
    screen.ui = &ui;
    screen.score = &score;

    // Driving controls and live figures share this one child of the canvas. The end screen and the
    // exit question are attached to the canvas itself, so switching this object off does not take
    // them with it.
    GameObject& driving = kit::stretch(canvas, "UiCanvas");
    screen.driving = &driving;
    screen.touch = &driving.add<TouchDrivePanel>();
    build_touch_drive_buttons(driving, *screen.touch);

    // The run's figures, top left; the streak, big in the middle; the clock and END RUN, top right.
    kit::panel(driving, {.name = "ScorePanel",
                         .anchor = {0.0f, 0.0f},
                         .size = {300, 96},
                         .position = {20, 20},
                         .color = kPanel});
    // The score labels are siblings of ScorePanel, not its children, so their offsets count from
    // the driving layer: 36 is the panel's 20 plus a margin of 16. Moving the panel means moving
    // both labels too. Vertically the panel spans 20 to 116, the score 28 to 68 and the best 70 to
    // 106.
    score.m_TotalScore = &kit::label(driving, {.name = "TotalScore",
                                               .text = "SCORE: 0",
                                               .font_size = 30.0f,
                                               .anchor = {0.0f, 0.0f},
                                               .size = {280, 40},
                                               .position = {36, 28},
                                               .align = ui::TextAnchor::MiddleLeft});
    ui::Text& best = kit::label(driving, {.name = "BestScore",
                                          .text = "BEST: 0",
                                          .font_size = 24.0f,
                                          .anchor = {0.0f, 0.0f},
                                          .size = {280, 36},
                                          .position = {36, 70},
                                          .align = ui::TextAnchor::MiddleLeft});
    best.color = kGold;
    score.m_BestScore = &best;
    ui::Text& streak = kit::label(driving, {.name = "CurrentScore",
                                            .text = "0",
                                            .font_size = 64.0f,
                                            .anchor = {0.5f, 0.0f},
                                            .size = {500, 80},
                                            .position = {0, 110}});
    streak.color = kGold;
    // Hidden at the start; ScoreCreator is still given the label, so it can reach it while the
    // object is inactive.
    streak.game_object().set_active(false);
    score.m_CurrentScore = &streak;

    // The clock sits on the canvas object, not on the driving layer, so hiding the driving
    // controls does not deactivate its object. It gets the same InRaceUIScript that END RUN calls.
    // Its scoringSource is left for the scene to set.
    auto& clock = canvas.add<ScoreRunClock>();
    clock.runSeconds = spec.run_seconds;
    clock.inRaceUi = &ui;
    clock.timeText = &kit::label(driving, {.name = "RunTime",
                                           .text = "TIME",
                                           .font_size = 30.0f,
                                           .anchor = {0.5f, 0.0f},
                                           .size = {300, 50},
                                           .position = {0, 18}});
    screen.clock = &clock;
    kit::bind(kit::button(driving, {.name = "EndRun",
                                    .text = "END RUN",
                                    .anchor = {1.0f, 0.0f},
                                    .size = {180, 64},
                                    .position = {-24, 20},
                                    .color = kRed}),
              ui, &InRaceUIScript::ShowEnd);

    // The end screen.
    GameObject& end =
        kit::panel(canvas,
                   {.name = "EndScreen", .size = {760, 500}, .color = kPanel, .corner = 26.0f})
            .game_object();
    kit::label(end, {.name = "Heading",
                     .text = "RUN OVER",
                     .font_size = 52.0f,
                     .anchor = {0.5f, 0.0f},
                     .size = {700, 70},
                     .position = {0, 24}})
        .color = kGold;
    // Rows are 44 tall and 50 apart, at 110, 160 and 210, so the last one ends at 254, just above
    // the rule at 266. A fourth row at 260 would run into the rule, so the rule and the total
    // would have to move down first.
    end_row(end, "DriftScore", spec.score_name, 110, score.m_EndGameDriftScore,
            score.m_EndGameDriftMoney);
    end_row(end, "TopSpeed", "TOP SPEED", 160, score.m_EndGameTopSpeedScore,
            score.m_EndGameTopSpeedMoney);
    end_row(end, "BestBonus", "BEST BONUS", 210, score.m_EndGameBestBonus,
            score.m_EndGameBestBonusMoney);
    kit::panel(end, {.name = "Rule",
                     .anchor = {0.5f, 0.0f},
                     .size = {660, 3},
                     .position = {0, 266},
                     .color = kGrey,
                     .corner = 1.0f});
    kit::label(end, {.name = "TotalCaption",
                     .text = "TOTAL",
                     .font_size = 34.0f,
                     .anchor = {0.0f, 0.0f},
                     .size = {300, 50},
                     .position = {50, 280},
                     .align = ui::TextAnchor::MiddleLeft});
    ui::Text& total = kit::label(end, {.name = "Total",
                                       .text = "0",
                                       .font_size = 38.0f,
                                       .anchor = {1.0f, 0.0f},
                                       .size = {260, 50},
                                       .position = {-50, 280},
                                       .align = ui::TextAnchor::MiddleRight});
    total.color = kGreen;
    score.m_EndGameTotal = &total;
    // The scene name is settled while the screen is built, not when the button is pressed: an
    // empty spec.scene takes whichever scene is active during this call. A caller that builds the
    // screen while another scene is active has to name its own in the spec.
    kit::bind(kit::button(end, {.name = "DriveAgain",
                                .text = "DRIVE AGAIN",
                                .anchor = {0.0f, 1.0f},
                                .size = {300, 80},
                                .position = {50, -36},
                                .color = kGreen,
                                .font_size = 30.0f}),
              ui, &InRaceUIScript::LoadScene,
              spec.scene.empty() ? e.active_scene_name() : spec.scene);
    kit::bind(kit::button(end, {.name = "Garage",
                                .text = "GARAGE",
                                .anchor = {1.0f, 1.0f},
                                .size = {300, 80},
                                .position = {-50, -36},
                                .color = kBlue,
                                .font_size = 30.0f}),
              ui, &InRaceUIScript::LoadScene, std::string(scene_names::kGarage));
    ui.m_EndScene = &end;

    // The exit question, on the back key.
    // Over the run, dimming it; nothing under it can be pressed.
    GameObject& box =
        kit::modal_panel(
            canvas, {.name = "ExitMessage", .size = {560, 260}, .color = kPanel, .corner = 24.0f})
            .game_object();
    // The box holds only the question and its buttons. Its parent is the object to show and hide,
    // since toggling the box alone would leave the parent active over the run.
    GameObject& exit = box.transform().parent()->game_object();
    kit::label(box, {.name = "Question",
                     .text = "LEAVE THIS RUN?",
                     .font_size = 40.0f,
                     .anchor = {0.5f, 0.0f},
                     .size = {520, 60},
                     .position = {0, 36}});
    kit::bind(kit::button(box, {.name = "Yes",
                                .text = "LEAVE",
                                .anchor = {0.0f, 1.0f},
                                .size = {220, 76},
                                .position = {40, -36},
                                .color = kRed}),
              ui, &InRaceUIScript::LoadScene, std::string(scene_names::kGarage));
    kit::bind(kit::button(box, {.name = "No",
                                .text = "DRIVE ON",
                                .anchor = {1.0f, 1.0f},
                                .size = {220, 76},
                                .position = {-40, -36},
                                .color = kGreen}),
              ui, &InRaceUIScript::ResumeRun);
    // Switched off once its contents are built and bound, so the run starts without the question
    // over it. InRaceUIScript gets this same outer object, not the box.
    exit.set_active(false);
    ui.m_ExitMessage = &exit;
    return screen;
}

} // namespace siren

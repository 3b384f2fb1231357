#pragma once
// The score run's screen, for the open maps, the free-roam park and the highways: the driving
// buttons, the run's score, best and current streak, the time left and an END RUN button, the
// end screen with the run's figures and money, and the exit question on the back key.

#include "platform/scene/engine.h"

#include <string>

namespace siren {

class InRaceUIScript;
class ScoreCreator;
class ScoreRunClock;
class TouchDrivePanel;

struct ScoreRunScreenSpec {
    std::string score_name = "DRIFT SCORE"; ///< what the end screen calls the run's score
    float run_seconds = 180.0f;             ///< how long a run lasts
    Transform* parent = nullptr;            ///< nullptr: a root canvas
    std::string scene{};                    ///< DRIVE AGAIN loads it; empty: the active scene
};

struct ScoreRunScreen {
    GameObject* canvas = nullptr;  ///< "InRaceUI": carries InRaceUIScript
    GameObject* driving = nullptr; ///< "UiCanvas": the driving controls
    TouchDrivePanel* touch = nullptr;
    ScoreCreator* score = nullptr; ///< on "ScoreController"
    InRaceUIScript* ui = nullptr;
    ScoreRunClock* clock = nullptr;
};

/// Builds the screen and the "ScoreController" object. The scoring source is wired by the scene
/// (to `score`, and to `clock->scoringSource`).
ScoreRunScreen build_score_run_screen(Engine& engine, const ScoreRunScreenSpec& spec = {});

} // namespace siren

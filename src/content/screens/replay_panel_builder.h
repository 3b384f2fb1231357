#pragma once
// The replay viewer's controls over a level scene (replay/replay_viewer.h): the scrub bar with
// the replay's clock, PAUSE, the four speeds, VIEW and EXIT along the bottom, a REPLAY badge,
// the note shown while the run is re-simulated to a chosen moment; and WATCH REPLAY on the end
// screen. Every button is thumb-sized (88 units tall).

#include "content/screens/race_screen_builder.h"

namespace siren {

class CameraController;
class RaceHud;
namespace replay {
class ReplayViewer;
}

/// Builds the viewer (an object "ReplayViewer") and its hidden panel "ReplayPanel" on the
/// in-race canvas, and the end screen's WATCH REPLAY. Call after the end screen, the pause
/// panel, the VIEW button and the HUD are built.
replay::ReplayViewer& build_replay_viewer(const RaceScreen& race, CameraController& camera,
                                          RaceHud& hud);

} // namespace siren

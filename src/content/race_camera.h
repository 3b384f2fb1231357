#pragma once
// The race camera's views: the anchors every car template carries, and the camera that eases
// between them.

#include "platform/scene/engine.h"

namespace siren {

class CameraController;
struct RaceScreen;

/// The view anchors on a car's root, in view order: chase, far chase, hood, bumper. The first two
/// are chase views (placed behind the way of travel, kept out of geometry); their local places
/// give the distance behind and the height above the car.
inline constexpr const char* kCarViewAnchors[] = {"ViewChase", "ViewFarChase", "ViewHood",
                                                  "ViewBumper"};
inline constexpr int kCarChaseViews = 2;

/// Adds the race camera's controller to `camera`: the four views of the player's car, found on
/// each car that becomes the player's.
CameraController& add_race_camera(GameObject& camera);
/// The VIEW button on the race screen's driving controls: steps through the camera's views.
void build_view_button(const RaceScreen& race, CameraController& camera);

} // namespace siren

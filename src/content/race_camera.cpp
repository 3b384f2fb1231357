/*
 * Sets up the race camera by handing its controller the names of the view anchors that each car
 * template carries, and wires the on-screen button that steps through those views.
 */
#include "content/race_camera.h"

#include "content/screens/race_screen_builder.h"
#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "vehicle/camera_controller.h"

namespace siren {

CameraController& add_race_camera(GameObject& camera) {
    auto& c = camera.add<CameraController>();
    c.transitionSpeed = 9.0f;
    for (const char* name : kCarViewAnchors)
        c.viewNames.emplace_back(name);
    // These are indices into viewNames, so the chase anchors must stay first in kCarViewAnchors: 0
    // and 1 are the chase and far chase views.
    for (int i = 0; i < kCarChaseViews; ++i)
        c.chaseViews.push_back(i);
    return c;
}

void build_view_button(const RaceScreen& race, CameraController& camera) {
    ui::Button& b = kit::button(*race.driving, {.name = "View",
                                                .text = "VIEW",
                                                .anchor = {1.0f, 0.0f},
                                                .size = {110, 88},
                                                .position = {-126, 20},
                                                .color = {0.1f, 0.12f, 0.18f, 0.6f},
                                                .font_size = 24.0f});
    b.navigable = false;
    kit::bind(b, camera, &CameraController::next_view);
}

} // namespace siren

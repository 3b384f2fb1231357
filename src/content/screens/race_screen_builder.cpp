/*
 * Creates the in-race canvas with its level controller and a stretched layer for the touch
 * controls, and returns plain pointers to them. The scene owns the objects; the other race
 * builders use this struct to add their parts.
 */
#include "content/screens/race_screen_builder.h"

#include "content/screens/touch_drive_buttons_builder.h"
#include "content/ui_kit.h"
#include "platform/car/touch_drive_panel.h"
#include "race/end_level_script.h"

namespace siren {

RaceScreen build_race_screen(Engine& e) {
    RaceScreen screen;
    GameObject& controls = kit::canvas(e, "ControlsCanvas", 1);
    auto& els = controls.add<EndLevelScript>();
    screen.controls = &controls;
    screen.level = &els;

    GameObject& driving = kit::stretch(controls, "UiCanvas");
    auto& touch = driving.add<TouchDrivePanel>();
    screen.driving = &driving;
    screen.touch = &touch;
    build_touch_drive_buttons(driving, touch);
    return screen;
}

} // namespace siren

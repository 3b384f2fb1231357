/*
 * Lays out the driving buttons from one local table and hands each row to a helper that creates
 * the button under the given parent and binds its press and release to a pair of TouchDrivePanel
 * methods. Nothing is kept here afterwards: the buttons act on the panel passed in, so a new
 * button needs only a new row.
 */
#include "content/screens/touch_drive_buttons_builder.h"

#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "platform/car/touch_drive_panel.h"

namespace siren {

namespace {

// The two member pointers must name the press and the release of the same action. Rows are filled
// by position, so the order of the fields here is the order of the values in the table.
struct DriveButtonSpec {
    const char* name;
    const char* text;
    Vec2 anchor;
    Vec2 size;
    Vec2 position;
    Color color;
    void (TouchDrivePanel::*press)();
    void (TouchDrivePanel::*release)();
};

// A touch button that holds a driving action while pressed.
void drive_button(GameObject& parent, TouchDrivePanel& touch, const DriveButtonSpec& spec) {
    ui::Button& b = kit::button(parent, {.name = spec.name,
                                         .text = spec.text,
                                         .anchor = spec.anchor,
                                         .size = spec.size,
                                         .position = spec.position,
                                         .color = spec.color,
                                         .font_size = 30.0f});
    b.navigable = false;
    kit::bind_hold(b, touch, spec.press, spec.release);
}

} // namespace

void build_touch_drive_buttons(GameObject& driving, TouchDrivePanel& touch) {
    const Color pad{0.1f, 0.12f, 0.18f, 0.55f};
    using P = TouchDrivePanel;
    // Left and Right share an anchor and stand 150 apart at a width of 130, which leaves a gap of
    // 20 between them.
    const DriveButtonSpec buttons[] = {
        {"Left", "<", {0.0f, 1.0f}, {130, 130}, {30, -30}, pad, &P::press_left, &P::release_left},
        {"Right",
         ">",
         {0.0f, 1.0f},
         {130, 130},
         {180, -30},
         pad,
         &P::press_right,
         &P::release_right},
        {"Gas",
         "GAS",
         {1.0f, 1.0f},
         {140, 170},
         {-30, -30},
         {0.1f, 0.55f, 0.25f, 0.65f},
         &P::press_gas,
         &P::release_gas},
        {"Brake",
         "BRAKE",
         {1.0f, 1.0f},
         {140, 130},
         {-190, -30},
         {0.65f, 0.12f, 0.12f, 0.65f},
         &P::press_brake,
         &P::release_brake},
        {"Handbrake",
         "HAND",
         {1.0f, 1.0f},
         {120, 100},
         {-350, -30},
         pad,
         &P::press_handbrake,
         &P::release_handbrake},
    };
    for (const DriveButtonSpec& b : buttons)
        drive_button(driving, touch, b);
}

} // namespace siren

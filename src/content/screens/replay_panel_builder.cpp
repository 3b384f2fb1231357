/*
 * Builds the replay screen and connects it to a ReplayViewer on a scene object of its own. The
 * panel has a bottom bar with the scrub strip above a row of clock, pause, speeds and view, an
 * exit button and a progress note for seeking. Controls call the viewer's methods, and the viewer
 * gets pointers to the labels, images and panels it has to change. The pause button and the end
 * screen are found by name, so they must be built before this runs; if the end screen is absent,
 * no replay button is added.
 */
#include "content/screens/replay_panel_builder.h"

#include "content/screens/menu_widgets.h"
#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "race/end_level_script.h"
#include "race/race_hud.h"
#include "replay/replay_viewer.h"
#include "vehicle/camera_controller.h"

namespace siren {

using namespace kit::palette;

namespace {

constexpr Color kBar{0.06f, 0.08f, 0.14f, 0.8f};
constexpr Color kReplayRed{0.86f, 0.14f, 0.2f, 0.95f};

// The scrub bar: a thin track in a thumb-tall strip that takes the presses and drags.
ui::Slider& scrub_bar(GameObject& parent) {
    // Fully transparent but still the object that receives the pointer: 88 units tall, so the
    // 12-unit track does not have to be hit exactly.
    ui::Image& strip = kit::panel(parent, {.name = "Scrub",
                                           .anchor = {0.5f, 0.0f},
                                           .size = {1200, 88},
                                           .position = {0, 4},
                                           .color = {0.0f, 0.0f, 0.0f, 0.0f}});
    // The slider sits on the strip, and track, fill and handle all have raycast_target off, so a
    // press on them reaches it too.
    auto& s = strip.game_object().add<ui::Slider>();
    s.target_graphic = nullptr;
    kit::panel(
        strip.game_object(),
        {.name = "Track", .size = {1160, 12}, .color = {0.02f, 0.03f, 0.06f, 1.0f}, .corner = 6.0f})
        .raycast_target = false;
    // The insets reproduce the track's rectangle: 1200 - 2 * 20 = 1160 wide and 88 - 2 * 38 = 12
    // high. Change the track's size and these must change with it.
    GameObject& fill_area = kit::stretch(strip.game_object(), "FillArea", 20, 38, 20, 38);
    GameObject& fill = kit::stretch(fill_area, "Fill");
    auto& fill_img = fill.add<ui::Image>();
    fill_img.color = kReplayRed;
    fill_img.corner_radius = 6.0f;
    fill_img.raycast_target = false;
    // Same 20 at the sides as the fill area, so handle and fill move over the same 1160 units; the
    // smaller insets above and below give the handle more height.
    GameObject& handle_area = kit::stretch(strip.game_object(), "HandleArea", 20, 26, 20, 26);
    ui::Image& handle = kit::panel(
        handle_area, {.name = "Handle", .size = {40, 40}, .color = kWhite, .corner = 20});
    handle.raycast_target = false;
    s.target_graphic = &handle;
    s.fill_rect = fill.get<ui::RectTransform>();
    s.handle_rect = handle.game_object().get<ui::RectTransform>();
    return s;
}

} // namespace

// The camera, level and HUD are handed over as references to existing objects. The panel starts
// hidden, and WatchReplay on the end screen is the way in.
replay::ReplayViewer& build_replay_viewer(const RaceScreen& race, CameraController& camera,
                                          RaceHud& hud) {
    Engine& e = race.controls->engine();
    // On a separate object rather than on the panel, so hiding the panel does not deactivate the
    // viewer.
    auto& viewer = e.create_object("ReplayViewer").add<replay::ReplayViewer>();
    viewer.camera = &camera;
    viewer.level = race.level;
    viewer.hud = &hud;
    // Race buttons that would overlap or compete with the replay's own. Names that are not found
    // under the driving controls are skipped, so a button added later would not be hidden.
    for (const char* name : {"Pause", "View"})
        if (Transform* t = race.driving->transform().find(name))
            viewer.hidden_in_replay.emplace_back(&t->game_object());

    GameObject& panel = kit::stretch(*race.controls, "ReplayPanel");
    viewer.panel = &panel;
    GameObject& bar = kit::panel(panel, {.name = "Bar",
                                         .anchor = {0.5f, 1.0f},
                                         .size = {1240, 204},
                                         .position = {0, -10},
                                         .color = kBar,
                                         .corner = 22.0f})
                          .game_object();
    // On the bar's top left corner.
    GameObject& badge = kit::panel(bar, {.name = "Badge",
                                         .anchor = {0.0f, 0.0f},
                                         .size = {170, 52},
                                         .position = {18, -60},
                                         .color = kReplayRed,
                                         .corner = 30.0f})
                            .game_object();
    kit::label(badge, {.name = "Caption", .text = "REPLAY", .font_size = 30.0f, .size = {180, 56}});
    ui::Slider& scrub = scrub_bar(bar);
    viewer.scrub = &scrub;
    // Goes through the slider's change event, so a position set without notification moves the
    // handle without asking for a seek.
    kit::bind_value(scrub.on_value_changed, viewer, &replay::ReplayViewer::ScrubTo);

    // The row under the bar, left to right: the clock, PAUSE, the speeds, VIEW.
    float x = 20.0f;
    // Hands out the row's places from left to right. x is the left edge of the next item, and the
    // result is the item's centre measured from the middle of the bar, 620 being half of its 1240.
    // The clock, 280 wide, starts at 20 and gets 20 + 140 - 620 = -460; x moves to 316, so PAUSE,
    // 150 wide, gets 316 + 75 - 620 = -229. Each call advances x, so call it once per item, in
    // visual order and with the item's real width.
    auto next = [&x](float width) {
        const float left = x;
        x += width + 16.0f;
        return Vec2{left + width * 0.5f - 620.0f, -16.0f};
    };
    viewer.time_label = &kit::label(bar, {.name = "Time",
                                          .text = "0:00.00 / 0:00.00",
                                          .font_size = 28.0f,
                                          .anchor = {0.5f, 1.0f},
                                          .size = {280, 88},
                                          .position = next(280)});
    viewer.time_label->outline = true;
    ui::Button& pause = kit::button(bar, {.name = "PauseReplay",
                                          .text = "PAUSE",
                                          .anchor = {0.5f, 1.0f},
                                          .size = {150, 88},
                                          .position = next(150),
                                          .color = kBlue});
    kit::bind(pause, viewer, &replay::ReplayViewer::TogglePause);
    // The button's own caption, kept so the viewer can change the wording when the state changes.
    viewer.pause_label = pause.game_object().get_in_children<ui::Text>();
    const char* speeds[] = {"\u00D70.25", "\u00D70.5", "\u00D71", "\u00D72"};
    const char* names[] = {"Speed025", "Speed05", "Speed1", "Speed2"};
    // One index ties together the object name, the caption, the argument of SetSpeed and the slot
    // in speed_buttons. Reordering the captions alone would make a button show one speed and ask
    // for another.
    for (int i = 0; i < 4; ++i) {
        ui::Button& b = kit::button(bar, {.name = names[i],
                                          .text = speeds[i],
                                          .anchor = {0.5f, 1.0f},
                                          .size = {100, 88},
                                          .position = next(100),
                                          .color = kPanelLight});
        kit::bind(b, viewer, &replay::ReplayViewer::SetSpeed, i);
        // The button's background image, not its caption, so the chosen speed can be marked by
        // colour.
        viewer.speed_buttons[static_cast<std::size_t>(i)] = b.game_object().get<ui::Image>();
    }
    ui::Button& view = kit::button(bar, {.name = "ReplayView",
                                         .text = "VIEW",
                                         .anchor = {0.5f, 1.0f},
                                         .size = {200, 88},
                                         .position = next(200),
                                         .color = kGrey});
    // The last item starts at 946 and ends at 1146, so 94 of the bar's 1240 units are still free
    // on the right.
    kit::bind(view, viewer, &replay::ReplayViewer::NextView);
    viewer.view_label = view.game_object().get_in_children<ui::Text>();
    // Top right, where the race has its PAUSE; named "Back" and right under the panel, so
    // Escape on the top panel presses it (RaceFocus).
    kit::bind(kit::button(panel, {.name = "Back",
                                  .text = "EXIT",
                                  .anchor = {1.0f, 0.0f},
                                  .size = {150, 88},
                                  .position = {-24, 20},
                                  .color = kReplayRed}),
              viewer, &replay::ReplayViewer::Exit);

    // Over the picture while the run is re-simulated to the chosen moment.
    GameObject& note = kit::panel(panel, {.name = "SeekNote",
                                          .anchor = {0.5f, 0.5f},
                                          .size = {460, 120},
                                          .position = {0, -40},
                                          .color = kPanel,
                                          .corner = 20.0f})
                           .game_object();
    kit::label(note, {.name = "Caption",
                      .text = "REPLAYING TO THE MOMENT\u2026",
                      .font_size = 28.0f,
                      .anchor = {0.5f, 0.0f},
                      .size = {440, 56},
                      .position = {0, 10}});
    kit::panel(note, {.name = "Track",
                      .anchor = {0.5f, 1.0f},
                      .size = {400, 16},
                      .position = {0, -26},
                      .color = {0.02f, 0.03f, 0.06f, 1.0f},
                      .corner = 8.0f});
    // Same size and place as the track and created after it, so it is drawn on top and covers the
    // track as it grows.
    ui::Image& fill = kit::panel(note, {.name = "Fill",
                                        .anchor = {0.5f, 1.0f},
                                        .size = {400, 16},
                                        .position = {0, -26},
                                        .color = kReplayRed,
                                        .corner = 8.0f});
    // The rectangle keeps its full 400 width and fill_amount decides how much of it is drawn: 0.25
    // shows 100 units. It starts at 0, an empty bar.
    fill.type = ui::ImageType::Filled;
    fill.fill_method = ui::FillMethod::Horizontal;
    fill.fill_amount = 0.0f;
    viewer.seek_note = &note;
    viewer.seek_fill = &fill;
    // Hidden separately from the panel, so opening the replay does not bring up the note; the
    // viewer has to switch it on for a seek.
    note.set_active(false);
    // Hidden after its children are built and connected, so the bar, badge and exit button stay
    // out of sight during the race.
    panel.set_active(false);

    // The end screen's WATCH REPLAY, between RESTART and GARAGE.
    if (Transform* end = race.controls->transform().find("EndScreen"))
        kit::bind(kit::button(end->game_object(), {.name = "WatchReplay",
                                                   .text = "WATCH REPLAY",
                                                   .anchor = {0.5f, 1.0f},
                                                   .size = {230, 88},
                                                   .position = {0, -30},
                                                   .color = {0.55f, 0.3f, 0.85f, 1.0f},
                                                   .font_size = 24.0f}),
                  viewer, &replay::ReplayViewer::WatchReplay);
    return viewer;
}

} // namespace siren

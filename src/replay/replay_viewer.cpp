/*
 * Lets the player control a replay while RunPlayback drives the car: pause, speed, camera views
 * and jumps to another moment. on_update looks up the active playback in each frame, sets the
 * panel up on first sight of it, then applies a released scrub, advances a seek, reads the keys
 * and refreshes the labels. A seek forward asks the engine for extra physics steps frame by frame.
 * A seek backward stores the target and the viewer's settings in ReplayViewerSession and reloads
 * the level, where the next viewer's begin picks them up. Once the level has ended and no seek is
 * running, the end screen takes over.
 */
#include "replay/replay_viewer.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "race/end_level_script.h"
#include "race/race_hud.h"
#include "race/respawn_key.h"
#include "replay/replay.h"
#include "vehicle/camera_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace siren::replay {

namespace {

// Indexed by view number, so the order has to match the race camera's views, with the orbit last
// at kOrbitView.
constexpr const char* kViewNames[ReplayViewer::kViews] = {"CHASE", "FAR", "HOOD", "BUMPER",
                                                          "ORBIT"};
constexpr Color kSpeedOn{0.16f, 0.72f, 0.34f, 1.0f};
constexpr Color kSpeedOff{0.16f, 0.19f, 0.27f, 0.92f};

int format_clock(float seconds, char* out, int size) {
    return RaceHud::format_time(seconds, out, size);
}

} // namespace

void ReplayViewer::on_start() {
    if (panel) panel->set_active(false);
    if (seek_note) seek_note->set_active(false);
    if (time_label) time_label->text.reserve(32);
    if (view_label) view_label->text.reserve(16);
    if (pause_label) pause_label->text.reserve(16);
}

// Takes over the scene for a playback: restores what a backward seek left in the session, hides
// the driving controls and brings the panel in line with the current state.
void ReplayViewer::begin(RunPlayback& playback) {
    m_active = true;
    m_speed = 2;
    m_paused = false;
    // -1 leaves the race camera on the view it already has.
    m_view = -1;
    // A scrub that started the level again: carry on to its moment, as it was watched.
    if (auto* session = engine().find_service<ReplayViewerSession>();
        session && session->run && session->run == playback.run) {
        m_speed = std::clamp(session->speed, 0, static_cast<int>(kSpeeds.size()) - 1);
        m_paused = session->paused;
        m_view = session->view;
        // Zero means no seek is wanted. The fresh scene starts at step 0, so progress is measured
        // from there.
        if (session->seek_step > 0) {
            m_seek_target = std::min(session->seek_step, playback.total_steps());
            m_seek_from = 0;
        }
        // Used up once: watching the same run again later starts at normal speed from the
        // beginning instead of repeating the old seek.
        session->run.reset();
        session->seek_step = 0;
    }
    for (const Ref<GameObject>& o : hidden_in_replay)
        if (o) o->set_active(false);
    // Nobody drives a replay: the reset key would move the car off its recording. The views
    // step here, with the orbit among them.
    std::vector<RespawnKey*> resets;
    engine().find_objects_of_type(resets, true);
    for (RespawnKey* r : resets)
        r->set_enabled(false);
    if (camera) camera->viewKeys = false;
    if (level) level->replaying = true;
    if (hud) hud->touch_allowed = false;
    if (panel) panel->set_active(true);
    if (scrub) {
        // Whole numbers make one slider unit one physics step. The upper end is at least 1, so a
        // run without steps still gives the bar a range of nonzero width.
        scrub->set_whole_numbers(true);
        scrub->set_range(0.0f,
                         static_cast<float>(std::max<std::uint32_t>(1, playback.total_steps())));
    }
    if (m_view >= 0) SetView(m_view);
    apply_time_scale();
    for (std::size_t i = 0; i < speed_buttons.size(); ++i)
        if (speed_buttons[i])
            speed_buttons[i]->color = static_cast<int>(i) == m_speed ? kSpeedOn : kSpeedOff;
    if (pause_label) pause_label->set_text(m_paused ? "PLAY" : "PAUSE");
    if (view_label) view_label->set_text(m_view < 0 ? "VIEW" : kViewNames[m_view]);
}

// The order matters: the end of the level is checked before input is handled, and a released scrub
// becomes a seek before update_seek runs, so it starts in the same frame.
void ReplayViewer::on_update() {
    RunPlayback* playback = replay::playback(engine());
    if (!playback || !playback->run) {
        if (m_active && panel) panel->set_active(false);
        m_active = false;
        return;
    }
    if (!m_active) begin(*playback);
    // The run reached the level's end: its end screen takes over, at normal time.
    if (level && level->isEnded && !seeking()) {
        if (!m_ended_seen) {
            m_ended_seen = true;
            if (panel) panel->set_active(false);
            engine().set_time_scale(1.0f);
            // The orbit view had switched the race camera off; the end screen gets it back.
            if (m_view == kOrbitView && camera) camera->set_enabled(true);
        }
        return;
    }
    if (m_scrub_pending >= 0.0f && !(scrub && scrub->is_pressed())) {
        // Cleared before seeking, so the same release is not applied again in the next frame.
        const float step = m_scrub_pending;
        m_scrub_pending = -1.0f;
        Seek(step);
        if (!replay::playback(engine())) return; // the level starts again
    }
    update_seek(*playback);
    update_keys();
    update_labels(*playback);
    // Reached in the frame in which update_seek clears the target, so an exit is completed as soon
    // as its seek is over.
    if (!seeking() && m_exit_after_seek) finish_exit();
}

// While paused the scale is 0 whatever the speed; m_speed is kept, so resuming returns to the
// speed chosen before or during the pause.
void ReplayViewer::apply_time_scale() {
    engine().set_time_scale(m_paused ? 0.0f : kSpeeds[static_cast<std::size_t>(m_speed)]);
}

void ReplayViewer::update_seek(RunPlayback& playback) {
    // During a restart the old playback is still ahead of the target. At step 3000 with target
    // 1000 the test below would count the seek as finished and hide the note.
    if (!seeking() || m_restarting) return;
    const std::uint32_t at = playback.step();
    if (at >= m_seek_target || playback.done()) {
        m_seek_target = kNoSeek;
        if (seek_note) seek_note->set_active(false);
        return;
    }
    // The next frame runs the steps still to go, at most a frame's worth: the picture follows
    // the car there, with the note over it.
    engine().request_fixed_steps(static_cast<int>(std::min<std::uint32_t>(
        m_seek_target - at,
        static_cast<std::uint32_t>(std::max(1, settings.seek_steps_per_frame)))));
    if (seek_note) seek_note->set_active(true);
    if (seek_fill) {
        // Progress since the seek began: from 1000 to 3000, step 1500 gives 500 / 2000 = 0.25. The
        // inner minimums keep the unsigned subtractions from wrapping below zero, and an empty
        // span counts as full.
        const float span = static_cast<float>(m_seek_target - std::min(m_seek_from, m_seek_target));
        seek_fill->fill_amount =
            span > 0.0f
                ? std::clamp(static_cast<float>(at - std::min(at, m_seek_from)) / span, 0.0f, 1.0f)
                : 1.0f;
    }
}

void ReplayViewer::update_keys() {
    const Input* input = engine().find_service<Input>();
    if (!input) return;
    if (input->key_down(Key::Space) || input->gamepad_button_down(GamepadButton::X)) TogglePause();
    if (input->key_down(Key::C) || input->gamepad_button_down(GamepadButton::Y)) NextView();
    if (input->key_down(Key::Minus) || input->gamepad_button_down(GamepadButton::LeftShoulder))
        Slower();
    if (input->key_down(Key::Equals) || input->gamepad_button_down(GamepadButton::RightShoulder))
        Faster();
    if (input->key_down(Key::Comma)) JumpBack();
    if (input->key_down(Key::Period)) JumpAhead();
    if (input->gamepad_button_down(GamepadButton::B)) Exit();
}

void ReplayViewer::update_labels(const RunPlayback& playback) {
    const float fixed = engine().time().fixed_delta_time;
    // During a seek the target is shown, not the step reached so far, so the bar stays where the
    // player put it. A scrub still waiting for release takes precedence, which lets the clock
    // follow the drag.
    std::uint32_t shown = seeking() ? m_seek_target : playback.step();
    if (m_scrub_pending >= 0.0f)
        shown = static_cast<std::uint32_t>(std::max(0.0f, m_scrub_pending));
    // The bar is left alone while it is held or its value is pending. The update goes without a
    // notification, so moving the bar from here is not taken for the player scrubbing.
    if (scrub && !scrub->is_pressed() && m_scrub_pending < 0.0f) {
        const auto v = static_cast<float>(shown);
        if (v != m_scrub_shown) {
            m_scrub_shown = v;
            scrub->set_value_without_notify(v);
        }
    }
    if (time_label) {
        // The race clock, as the HUD shows it: from the start of the driving to the finish.
        const double dt = static_cast<double>(fixed);
        // The start is rounded to a whole step. With steps of 0.02 s and a start at 3 s it is step
        // 150, so step 400 reads (400 - 150) * 0.02 = 5 s.
        const double start =
            level ? std::round(static_cast<double>(level->raceStartSeconds) / dt) : 0.0;
        // The recorded result is preferred; a run without one gets the time from the start to its
        // last step, not below zero.
        const double finish =
            playback.run && playback.run->result.time_ms > 0
                ? static_cast<double>(playback.run->result.time_ms) / 1000.0
                : std::max(0.0, (static_cast<double>(playback.total_steps()) - start) * dt);
        const double now = std::clamp((static_cast<double>(shown) - start) * dt, 0.0, finish);
        // Compared in hundredths, so the text is rebuilt when the number changes and not in every
        // frame.
        const long cs = std::lround(now * 100.0);
        if (cs != m_shown_cs) {
            m_shown_cs = cs;
            // Two times of up to 15 characters, the three of the separator and the terminator make
            // 34, which fits in `line`.
            char a[16], b[16], line[40];
            format_clock(static_cast<float>(now), a, sizeof a);
            format_clock(static_cast<float>(finish), b, sizeof b);
            std::snprintf(line, sizeof line, "%s / %s", a, b);
            time_label->set_text(line);
        }
    }
}

void ReplayViewer::TogglePause() {
    m_paused = !m_paused;
    if (pause_label) pause_label->set_text(m_paused ? "PLAY" : "PAUSE");
    apply_time_scale();
}

// Clamping lets Slower and Faster call this at either end of the range: one below index 0 stays at
// 0.
void ReplayViewer::SetSpeed(int index) {
    m_speed = std::clamp(index, 0, static_cast<int>(kSpeeds.size()) - 1);
    for (std::size_t i = 0; i < speed_buttons.size(); ++i)
        if (speed_buttons[i])
            speed_buttons[i]->color = static_cast<int>(i) == m_speed ? kSpeedOn : kSpeedOff;
    apply_time_scale();
}

void ReplayViewer::NextView() {
    // With no view chosen yet, stepping starts from the race camera's own, or from 0 if its index
    // is negative. From the orbit, (4 + 1) % 5 leads back to view 0.
    const int current = m_view >= 0 ? m_view : (camera ? std::max(0, camera->view_index()) : 0);
    SetView((current + 1) % kViews);
}

void ReplayViewer::SetView(int view) {
    if (view < 0 || view >= kViews) return;
    const bool was_orbit = m_view == kOrbitView;
    m_view = view;
    if (view_label) view_label->set_text(kViewNames[view]);
    if (!camera) return;
    if (view == kOrbitView) {
        // The race camera's component is switched off so that it does not compete with
        // place_orbit_camera for the same transform.
        camera->set_enabled(false);
        // Start behind the car, where the chase view was.
        if (!was_orbit) {
            // Reset on entering the orbit; choosing it again while in it keeps the player's angle
            // and zoom.
            m_orbit_distance = settings.orbit_distance;
            m_orbit_pitch = 18.0f;
            const CarSceneManager* cars = engine().find_service<CarSceneManager>();
            if (const CarController* car = cars ? cars->active_car() : nullptr) {
                const Vec3 f = car->transform().rotation() * kForward;
                // The yaw points from the car to the camera, hence the negated forward vector. A
                // car facing +X gives -90 degrees, and sin(-90) = -1 puts the camera on its -X
                // side.
                m_orbit_yaw = std::atan2(-f.x, -f.z) * kRadToDeg;
            }
        }
        return;
    }
    camera->set_enabled(true);
    camera->change_view(view);
}

// Uses unscaled time, so the orbit can still be turned and zoomed while the replay is paused.
// After the end the race camera is back in charge.
void ReplayViewer::on_late_update() {
    if (m_active && m_view == kOrbitView && !m_ended_seen)
        place_orbit_camera(engine().time().unscaled_delta_time);
}

void ReplayViewer::place_orbit_camera(float dt) {
    if (!camera) return;
    const CarSceneManager* cars = engine().find_service<CarSceneManager>();
    const CarController* car = cars ? cars->active_car() : nullptr;
    if (!car) return;
    if (const Input* input = engine().find_service<Input>()) {
        // A drag that did not start on a control turns the view, as in the garage.
        Vec2 drag{0.0f};
        const auto* ui = engine().find_service<ui::UiSystem>();
        // True when the UI does not hold this pointer; without a UI system every pointer is free.
        // Touches use slots from 1 up, offset by the finger's id.
        auto free = [&](int slot) { return !ui || !ui->events().pressed(slot); };
        if (input->touch_count() == 1 && free(1 + input->touch(0).finger_id))
            drag = input->touch(0).delta;
        else if (input->mouse_button_held() && !input->mouse_button_down() &&
                 free(ui::EventSystem::kMouseSlot))
            drag = m_last_mouse_valid ? input->mouse_position() - m_last_mouse : Vec2{0.0f};
        // Stored in each call, dragging or not. Together with the valid flag this keeps a new drag
        // from jumping by the distance the mouse moved before the button went down.
        m_last_mouse = input->mouse_position();
        m_last_mouse_valid = input->mouse_button_held();
        const float keys = settings.orbit_key_degrees_per_second * dt;
        float yaw = drag.x * settings.orbit_degrees_per_pixel;
        float pitch = drag.y * settings.orbit_degrees_per_pixel;
        if (input->key_held(Key::A)) yaw -= keys;
        if (input->key_held(Key::D)) yaw += keys;
        if (input->key_held(Key::W)) pitch += keys;
        if (input->key_held(Key::S)) pitch -= keys;
        const float rx = input->gamepad_axis(GamepadAxis::RightX);
        const float ry = input->gamepad_axis(GamepadAxis::RightY);
        // Small deflections are ignored as stick drift. Full deflection turns 1.5 times as fast as
        // the keys: 135 degrees a second at the default 90.
        if (std::fabs(rx) > 0.15f) yaw += rx * keys * 1.5f;
        if (std::fabs(ry) > 0.15f) pitch += ry * keys * 1.5f;
        float zoom = 0.0f;
        if (input->key_held(Key::Q)) zoom -= 1.0f;
        if (input->key_held(Key::E)) zoom += 1.0f;
        m_orbit_yaw += yaw;
        // The upper limit stays clear of 90 degrees, where the view would be straight down and
        // look_at would have no clear up direction.
        m_orbit_pitch = std::clamp(m_orbit_pitch + pitch, -5.0f, 80.0f);
        // Zoom scales with the distance: holding E for 0.1 s at 9 m gives 9.9 m, and the same time
        // at 20 m gives 22 m.
        m_orbit_distance = std::clamp(m_orbit_distance * (1.0f + zoom * dt),
                                      settings.orbit_min_distance, settings.orbit_max_distance);
    }
    const float yaw = m_orbit_yaw * kDegToRad;
    const float pitch = m_orbit_pitch * kDegToRad;
    const Vec3 target = car->transform().position() + Vec3{0.0f, 0.8f, 0.0f};
    // A unit vector, so m_orbit_distance is the true distance to the target. At pitch 18 and 9 m
    // the camera sits about 2.8 m above the target point.
    const Vec3 offset{std::sin(yaw) * std::cos(pitch), std::sin(pitch),
                      std::cos(yaw) * std::cos(pitch)};
    Transform& cam = camera->transform();
    cam.set_position(target + offset * m_orbit_distance);
    cam.look_at(target);
}

void ReplayViewer::Seek(float step) {
    RunPlayback* playback = replay::playback(engine());
    if (!playback || !playback->run || m_restarting) return;
    const auto total = playback->total_steps();
    // Rounded, then clamped to the run, so callers may pass values below 0 or past the end, as the
    // jumps do.
    const auto target = static_cast<std::uint32_t>(
        std::clamp(std::lround(static_cast<double>(step)), 0L, static_cast<long>(total)));
    // Ahead or at the current step: setting the target is enough, and update_seek does the
    // running. A newer seek simply replaces the one in progress.
    if (target >= playback->step()) {
        m_seek_from = playback->step();
        m_seek_target = target;
        return;
    }
    // Behind the car: the simulation cannot run backwards, so the level starts again and runs
    // on to the moment.
    auto* session = engine().find_service<ReplayViewerSession>();
    if (!session) {
        engine().log().error("ReplayViewer: no ReplayViewerSession; cannot go back in the run");
        return;
    }
    // The same shared pointer goes to start_playback below; begin compares the two to recognise
    // its own restart.
    session->run = playback->run;
    // At least 1, because begin reads 0 as no seek. Scrubbing to the very start therefore runs on
    // to step 1.
    session->seek_step = std::max<std::uint32_t>(target, 1);
    session->speed = m_speed;
    session->paused = m_paused;
    session->view = m_view;
    // Until the level has started again this viewer shows the note and takes no other seek.
    m_restarting = true;
    m_seek_from = 0;
    m_seek_target = target;
    if (seek_note) seek_note->set_active(true);
    start_playback(engine(), playback->run);
}

void ReplayViewer::ScrubTo(float step) {
    // Applied once the bar is let go (on_update): a drag would otherwise start the level
    // again at every move.
    m_scrub_pending = step;
}

// Counts from the step actually reached. Five seconds at 0.02 s a step are 250 steps; from step
// 100 that gives -150, which Seek turns into 0.
void ReplayViewer::JumpBack() {
    if (const RunPlayback* p = replay::playback(engine()))
        Seek(static_cast<float>(p->step()) -
             settings.jump_seconds / engine().time().fixed_delta_time);
}

// Counts from the target while a seek is running, so quick presses add up: from step 1000, two of
// them lead to 1500.
void ReplayViewer::JumpAhead() {
    if (const RunPlayback* p = replay::playback(engine()))
        Seek(static_cast<float>(seeking() ? m_seek_target : p->step()) +
             settings.jump_seconds / engine().time().fixed_delta_time);
}

void ReplayViewer::Exit() {
    RunPlayback* playback = replay::playback(engine());
    if (!playback) return;
    // To the end of the run: the level ends there and shows its end screen.
    m_exit_after_seek = true;
    Seek(static_cast<float>(playback->total_steps()));
}

void ReplayViewer::finish_exit() {
    m_exit_after_seek = false;
    // The end screen is already up and offers its own way on, so nothing more is done.
    if (level && level->isEnded) return;
    // The run never reached the finish (it was left, or skipped): back to the garage.
    engine().set_time_scale(1.0f);
    if (level) level->GoGarage();
}

// Plays the run being watched again, or the last recorded one when no playback is active.
void ReplayViewer::WatchReplay() {
    std::shared_ptr<const RunFile> run;
    if (const RunPlayback* p = replay::playback(engine())) run = p->run;
    if (!run)
        if (const auto* system = engine().find_service<ReplaySystem>()) run = system->last_run();
    if (!run) {
        engine().log().warning("ReplayViewer: no run to watch yet");
        return;
    }
    // Clears a pause or a changed speed before the new scene loads.
    engine().set_time_scale(1.0f);
    start_playback(engine(), std::move(run));
}

} // namespace siren::replay

#pragma once
// The replay viewer: what the player sees and does while a recorded run plays in its level
// scene (WATCH REPLAY on the end screen, or `--replay FILE`). The car is driven by the run's
// RunPlayback; the viewer adds the controls over it:
//
//   * pause and four speeds (x0.25, x0.5, x1, x2): the engine's time scale, so the playback,
//     the clock and the splits keep to the physics steps;
//   * five views: the race camera's four and a free orbit around the car (drag with the mouse
//     or a finger, A/D and W/S or the right stick turn it, the mouse wheel or Q/E zoom);
//   * a scrub bar: choosing a moment re-simulates to it. Ahead of the current step the scene
//     runs on in fast frames (Engine::request_fixed_steps, kSeekStepsPerFrame physics steps a
//     frame behind a progress note); behind it the level starts again from its first step
//     (start_playback) and runs on to the moment the same way, so the car lands in exactly the
//     state playing straight through would have given it;
//   * EXIT: runs to the run's end, where the level ends and its end screen shows (the garage
//     when the run never reached the finish).
//
// Keys: Space pauses, C steps the views, - and = change the speed, comma and period jump 5 s
// back and ahead, Escape exits. Gamepad: X pauses, Y steps the views, the shoulders change the
// speed, B exits; the d-pad and A reach every button as in every panel.
//
// The viewer lives on an object of its own in every level scene and shows its panel only while
// a playback plays there; it keeps what must outlive a restart (the moment to reach, the speed,
// the view) in the ReplayViewerSession service.

#include "platform/core/math.h"
#include "platform/scene/engine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace siren {
class CameraController;
class EndLevelScript;
class RaceHud;
namespace ui {
class Image;
class Slider;
class Text;
} // namespace ui
} // namespace siren

namespace siren::replay {

struct RunFile;
class RunPlayback;

/// What the viewer carries over when a scrub starts the level again.
class ReplayViewerSession final : public EngineSystem {
public:
    std::shared_ptr<const RunFile> run; ///< the run the next level scene plays (for a seek)
    std::uint32_t seek_step = 0;        ///< the step that scene runs on to at once; 0: none
    int speed = 2;                      ///< index into ReplayViewer::kSpeeds
    bool paused = false;
    int view = -1; ///< -1: the race camera's own
};

struct ReplayViewerSettings {
    /// Physics steps of each fast frame while scrubbing (about 1 ms of physics each).
    int seek_steps_per_frame = 150;
    float orbit_distance = 9.0f;     ///< metres from the car, at first
    float orbit_min_distance = 4.0f; ///< zoom limits (metres)
    float orbit_max_distance = 30.0f;
    float orbit_degrees_per_pixel = 0.3f;
    float orbit_key_degrees_per_second = 90.0f;
    float jump_seconds = 5.0f; ///< comma and period
};

class ReplayViewer final : public Behaviour {
public:
    static constexpr std::array<float, 4> kSpeeds = {0.25f, 0.5f, 1.0f, 2.0f};
    static constexpr int kViews = 5; ///< the race camera's four and the orbit
    static constexpr int kOrbitView = 4;

    // Wired by the scene's builder.
    Ref<GameObject> panel;                       ///< the controls; shown while a playback plays
    Ref<ui::Slider> scrub;                       ///< value: physics steps, 0 .. the run's length
    Ref<ui::Text> time_label;                    ///< "0:12.34 / 0:45.10"
    Ref<ui::Text> pause_label;                   ///< PAUSE or PLAY
    Ref<ui::Text> view_label;                    ///< the view's name
    Ref<GameObject> seek_note;                   ///< shown while re-simulating
    Ref<ui::Image> seek_fill;                    ///< its progress bar (fill amount)
    std::array<Ref<ui::Image>, 4> speed_buttons; ///< lit for the speed in use
    Ref<CameraController> camera;                ///< the race camera
    Ref<EndLevelScript> level;
    Ref<RaceHud> hud;
    /// Objects hidden while a playback plays (the driving controls' PAUSE and VIEW, the ghost).
    std::vector<Ref<GameObject>> hidden_in_replay;
    ReplayViewerSettings settings;

    void on_start() override;
    void on_update() override;
    void on_late_update() override;

    // Buttons.
    void TogglePause();
    void SetSpeed(int index);
    void Slower() { SetSpeed(m_speed - 1); }
    void Faster() { SetSpeed(m_speed + 1); }
    void NextView();
    void SetView(int view);
    void Exit();
    /// From the end screen: plays the run just driven (or the one being watched) again.
    void WatchReplay();
    /// Re-simulates to physics step `step` (clamped into the run): on from here when it lies
    /// ahead, from the level's start again when behind.
    void Seek(float step);
    /// The scrub bar's value: the step to seek once the bar is let go.
    void ScrubTo(float step);
    void JumpBack();
    void JumpAhead();

    bool active() const { return m_active; }
    bool paused() const { return m_paused; }
    float speed() const { return kSpeeds[static_cast<std::size_t>(m_speed)]; }
    int view() const { return m_view; }
    /// True while the scene runs on to a chosen moment.
    bool seeking() const { return m_seek_target != kNoSeek; }
    std::uint32_t seek_target() const { return m_seek_target; }

private:
    static constexpr std::uint32_t kNoSeek = 0xffffffffu;
    void begin(RunPlayback& playback);
    void apply_time_scale();
    void update_seek(RunPlayback& playback);
    void update_keys();
    void update_labels(const RunPlayback& playback);
    void place_orbit_camera(float dt);
    void finish_exit();

    bool m_active = false;
    bool m_paused = false;
    int m_speed = 2;
    int m_view = -1;
    std::uint32_t m_seek_target = kNoSeek;
    std::uint32_t m_seek_from = 0;
    bool m_exit_after_seek = false;
    bool m_restarting = false; // a seek back asked the level to start again
    bool m_ended_seen = false;
    long m_shown_cs = -1;
    float m_orbit_yaw = 0.0f;
    float m_orbit_pitch = 18.0f;
    float m_orbit_distance = 9.0f;
    float m_scrub_shown = -1.0f;
    float m_scrub_pending = -1.0f;
    Vec2 m_last_mouse{0.0f};
    bool m_last_mouse_valid = false;
};

} // namespace siren::replay

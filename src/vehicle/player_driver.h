#pragma once
// The player's driving from the keyboard, the gamepad and the on-screen touch buttons.
//
// Input is sampled once per physics step, so the car sees the same inputs at the same steps
// whatever the frame rate. Digital steering (keys, d-pad, touch buttons) is ramped: it rises
// toward the held side at `ramp_up_per_second`, falls back to straight at
// `ramp_back_per_second` once released (faster still when the other side is pressed), and its
// full travel shrinks with speed, so a tap at speed is a correction rather than a swerve. A stick
// goes through its dead zone and a response curve without a ramp.

#include "platform/car/drive_input.h"
#include "platform/scene/engine.h"

#include <optional>
#include <vector>

namespace siren {

class TouchDrivePanel;

/// Tunables of the player's steering. The defaults are tuned on the police cars: a one-second
/// tap at 40 km/h turns the car by about 26 degrees and it runs straight again after release.
struct SteeringSettings {
    float ramp_up_per_second = 4.0f;   ///< 1/s: a held key reaches full travel in 0.25 s
    float ramp_back_per_second = 8.0f; ///< 1/s: a released key is straight again in 0.125 s
    float counter_per_second = 10.0f;  ///< 1/s: while the other side is pressed, past centre
    float speed_half_travel = 3.5f;    ///< m/s at which digital steering has half its travel
    /// m/s (54 km/h) up to which a held key turns the car at about the same rate; above it the
    /// travel shrinks further with speed, so that the turn rate falls as the speed rises (a
    /// held key turns the police car about 26 degrees a second at 45 km/h, 13 at 85 km/h): a
    /// correction on a fast straight or a ramp's run-up stays small.
    float speed_steady_turn = 15.0f;
    float min_travel = 0.06f;      ///< the least travel (0..1) at any speed
    float stick_dead_zone = 0.05f; ///< stick travel (0..1) ignored past the input's own dead zone
    float stick_exponent = 1.6f;   ///< response curve of the stick: out = in^exponent
};

/// Feeds the player's driving input to the active player car while the driving controls are
/// shown and none of `out_of_play` is (the end screen: the throttle is released there, so the
/// finish braking stops the car). The autopilot, when present, drives instead.
class PlayerDriver final : public Behaviour {
public:
    Ref<GameObject> controls; ///< the driving controls; input counts only while they are active
    /// When above 0: input counts from this many game seconds of physics steps into the scene
    /// (the countdown's length) instead of from the frame the controls show, so the first
    /// driven step does not depend on the frame rate.
    float start_seconds = 0.0f;
    Ref<TouchDrivePanel> touch; ///< the on-screen driving buttons, when there are any
    /// Screens that take the controls out of play while they show (the end screen).
    std::vector<Ref<GameObject>> out_of_play;
    SteeringSettings steering;
    /// Driving given by automation (a script's drive command): while set, it is what the car
    /// gets instead of the devices' input, as is (no steering ramp), and still only while the
    /// controls are in play.
    std::optional<DriveInput> scripted;

    void on_start() override;
    void on_fixed_update() override;

    /// The steering input given to the car in the last physics step (-1..1).
    float steer() const { return m_steer; }
    /// True while the player's input reaches the car.
    bool in_play() const;

    /// One ramp step of digital steering: from `current` toward `held` (-1, 0 or 1) over `dt`
    /// seconds at `speed` m/s. Exposed for tests of the ramp rates.
    static float ramp(const SteeringSettings& s, float current, float held, float speed, float dt);
    /// The stick's steering through the dead zone and the response curve.
    static float stick_curve(const SteeringSettings& s, float stick);

private:
    bool m_autopilot = false;
    float m_steer = 0.0f;
    float m_intent = 0.0f; ///< the steering asked for, before the speed shrinks its travel
    bool m_controls_seen = false;
};

} // namespace siren

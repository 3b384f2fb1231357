#pragma once
// The autopilot: drives the active player car along a driving line, steering toward a point
// ahead on the line and holding the line's target speeds, braking early for slower stretches.
// With every wheel off the ground (over a jump) it neither brakes nor steers toward the line:
// it holds the front wheels along the flight, so that the car touches down rolling straight.
// Used by the automated plays of every level and by the --autoplay mode.

#include "platform/core/math.h"
#include "platform/scene/engine.h"
#include "vehicle/line_cursor.h"

#include <cstdint>
#include <vector>

namespace siren {

class CarController;

struct AutopilotSettings {
    float lookahead_min = 6.0f;       ///< metres ahead on the line at standstill
    float lookahead_per_mps = 0.45f;  ///< extra metres per m/s of speed
    float lookahead_max = 28.0f;      ///< metres
    float full_steer_degrees = 22.0f; ///< heading error that gives full steering
    float braking_decel = 5.5f;       ///< m/s² assumed when planning to slow down
    float throttle_gain = 0.25f;      ///< throttle per km/h below the target
    float brake_gain = 0.08f;         ///< brake per km/h above the target
    float brake_deadband_kmh = 4.0f;  ///< above the target by less than this: coast
};

class Autopilot final : public Behaviour {
public:
    std::vector<AutopilotPoint> line;
    AutopilotSettings settings;
    /// When set, drives this car; otherwise the scene manager's active player car.
    Ref<CarController> car;
    bool driving = true;
    /// When set, the autopilot waits (holding the handbrake) until this object is active: the
    /// level's driving controls appear only once the start countdown is over.
    Ref<GameObject> start_when_active;
    /// When above 0, the wait ends instead at this many game seconds of physics steps into the
    /// scene (the countdown's length), so the drive does not depend on the frame rate.
    float start_seconds = 0.0f;
    /// While any of these is active (the end screen: the level is over), the autopilot drives
    /// no more: it lets go of the throttle, brakes to a stop and holds the car there.
    std::vector<Ref<GameObject>> stop_when_active;

    void on_fixed_update() override;
    /// True once a screen of stop_when_active has shown: the car is being stopped.
    bool stopped() const { return m_stopped; }
    /// When above 0, the autopilot gives up after driving this many game seconds without the
    /// level ending (the level builder sets three times the par time and 60 s): it lets go of
    /// the car, brakes and logs an error, so a level it cannot finish never runs for ever.
    float give_up_seconds = 0.0f;

    /// True once the autopilot has given up (see give_up_seconds).
    bool gave_up() const { return m_gave_up; }

    /// Index of the line segment the car was last matched to.
    std::size_t segment() const { return m_cursor.segment(); }
    /// Distance driven along the line (metres) at the last match.
    float progress() const { return m_cursor.progress(); }
    float target_speed_kmh() const { return m_target_kmh; }
    /// True when, at the last physics step, the car had no wheel on the ground.
    bool airborne() const { return m_airborne; }

private:
    LineCursor m_cursor;
    float m_target_kmh = 0.0f;
    bool m_airborne = false;
    bool m_stopped = false;
    std::uint64_t m_driven_steps = 0;
    bool m_gave_up = false;
};

} // namespace siren

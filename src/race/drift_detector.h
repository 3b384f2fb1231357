#pragma once
// The drift detector: the score run's scoring source on the open maps and in the free-roam park.
// Every physics step it looks at the player's car: the car slides while the angle between its
// heading and its velocity over the ground is above a threshold, at a speed above a threshold,
// with at least both rear wheels on the ground. While it slides it reports points (growing with
// angle and speed) to the score keeper; it always reports the speed in km/h; when the slide has
// ended for a short grace time, or the car hits something (a sudden loss of speed), it reports
// the stop. After a hit it scores nothing for a while, so that the streak closes.

#include "platform/scene/engine.h"

namespace siren {

class CarController;
class ScoreCreator;

struct DriftDetectorSettings {
    float min_angle_degrees = 12.0f;  ///< slip angle a slide needs
    float max_angle_degrees = 100.0f; ///< beyond this the car spins or rolls backward: no points
    float min_speed_kmh = 25.0f;      ///< speed a slide needs
    float points_per_degree_kmh = 1.0f / 60.0f; ///< points per step = angle × speed × this
    float grace_seconds = 0.3f;                 ///< a slide that pauses shorter than this goes on
    float crash_speed_loss = 3.0f; ///< m/s of ground speed lost in one step that count as a hit
    float crash_cooldown_seconds = 1.5f; ///< no points for this long after a hit
};

class DriftDetector final : public Behaviour {
public:
    DriftDetectorSettings settings;
    Ref<ScoreCreator> score; ///< where points, speeds and stops go
    Ref<CarController> car;  ///< when empty: the scene manager's active player car

    void on_fixed_update() override;

    /// The slip angle (degrees) and ground speed (km/h) of the last step.
    float slip_angle() const { return m_angle; }
    float speed_kmh() const { return m_speed_kmh; }
    bool sliding() const { return m_sliding; }
    /// Hits seen so far, and points reported so far (before the score keeper's rhythm).
    int crashes() const { return m_crashes; }
    long long reported_points() const { return m_reported; }

private:
    CarController* current_car();

    float m_angle = 0.0f;
    float m_speed_kmh = 0.0f;
    float m_prev_speed = -1.0f; // m/s, < 0: none yet
    float m_since_slide = 1e9f;
    float m_cooldown = 0.0f;
    bool m_sliding = false;
    bool m_streak = false;
    int m_crashes = 0;
    long long m_reported = 0;
};

} // namespace siren

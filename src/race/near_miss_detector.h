#pragma once
// The near-miss detector: the score run's scoring source on the highways. While the player's
// car, fast enough, passes a traffic car closely (alongside it with only a small gap between
// their sides) it reports points every physics step, more for a smaller gap and a higher
// passing speed; a streak ends a short while after the last close pass, or at once when the car
// hits something. It always reports the player's speed.

#include "platform/scene/engine.h"

namespace siren {

class CarController;
class ScoreCreator;
class TrafficController;

struct NearMissSettings {
    float max_side_gap = 1.6f;     ///< metres between the sides that still count as close
    float min_speed_kmh = 60.0f;   ///< the player's speed a near miss needs
    float min_passing_kmh = 15.0f; ///< speed relative to the traffic car
    float points_per_kmh = 0.12f;  ///< points per step per km/h of passing speed, at no gap
    float grace_seconds = 0.6f;    ///< a streak goes on through short breaks between passes
    float crash_speed_loss = 3.0f; ///< m/s lost in one step that count as a hit
    float crash_cooldown_seconds = 1.5f;
    float car_length = 4.6f; ///< metres, of the player's and the traffic cars
    float car_width = 1.8f;
};

class NearMissDetector final : public Behaviour {
public:
    NearMissSettings settings;
    Ref<ScoreCreator> score;
    Ref<TrafficController> traffic;
    Ref<CarController> car; ///< when empty: the scene manager's active player car

    void on_fixed_update() override;

    /// Close passes counted so far (a traffic car that came alongside closely and fell behind).
    int near_misses() const { return m_near_misses; }
    long long reported_points() const { return m_reported; }
    int crashes() const { return m_crashes; }

private:
    float m_prev_speed = -1.0f;
    float m_since_close = 1e9f;
    float m_cooldown = 0.0f;
    bool m_streak = false;
    int m_alongside = -1; // the traffic car passed closely right now
    int m_near_misses = 0;
    int m_crashes = 0;
    long long m_reported = 0;
};

} // namespace siren

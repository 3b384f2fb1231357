/*
 * Turns the car's motion in each physics step into score calls. Speed is reported first; then a
 * hit, the cooldown after it, a slide or the grace time decides the rest of the step. The first
 * points open a streak, and a single StopScore closes it, on a hit or when the grace time runs
 * out.
 */
#include "race/drift_detector.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/transform.h"
#include "race/score_creator.h"

#include <algorithm>
#include <cmath>

namespace siren {

// An assigned car wins; otherwise the manager is asked again at each call, so a change of active
// car is followed.
CarController* DriftDetector::current_car() {
    if (car) return car.get();
    auto* manager = engine().find_service<CarSceneManager>();
    return manager ? manager->active_car() : nullptr;
}

void DriftDetector::on_fixed_update() {
    ScoreCreator* sc = score.get();
    CarController* c = current_car();
    if (!sc || !c) return;
    Rigidbody* body = c->rigidbody();
    if (!body) return;
    const float dt = engine().time().fixed_delta_time;

    const Vec3 v = body->velocity();
    const Vec3 ground{v.x, 0.0f, v.z};
    const float speed = glm::length(ground);
    m_speed_kmh = speed * 3.6f;
    sc->IncreaseTopSpeed(m_speed_kmh);

    Vec3 forward = c->transform().forward();
    forward.y = 0.0f;
    const float flen = glm::length(forward);
    m_angle = 0.0f;
    // Near zero length a direction means nothing and the divisions below would break down, so the
    // angle stays 0.
    if (flen > 1e-3f && speed > 0.5f) {
        // Rounding can push the dot product just past 1, where acos would return NaN.
        const float cosine = std::clamp(glm::dot(forward / flen, ground / speed), -1.0f, 1.0f);
        m_angle = std::acos(cosine) * kRadToDeg;
    }

    // A hit: far more speed lost in one step than brakes or a slide can take.
    const bool hit = m_prev_speed >= 0.0f && m_prev_speed - speed > settings.crash_speed_loss;
    // Stored before the early returns, so one impact is not compared again in the next step.
    m_prev_speed = speed;
    if (hit) {
        ++m_crashes;
        // The hit test runs before the cooldown check, so another hit during the cooldown restarts
        // it in full.
        m_cooldown = settings.crash_cooldown_seconds;
        m_sliding = false;
        if (m_streak) sc->StopScore();
        m_streak = false;
        return;
    }
    if (m_cooldown > 0.0f) {
        m_cooldown -= dt;
        m_sliding = false;
        return;
    }

    bool rears_down = true;
    for (WheelPosition p : {WheelPosition::RearLeft, WheelPosition::RearRight}) {
        WheelCollider* w = c->wheel(p);
        rears_down = rears_down && w && w->is_grounded();
    }
    m_sliding = rears_down && m_speed_kmh > settings.min_speed_kmh &&
                m_angle > settings.min_angle_degrees && m_angle < settings.max_angle_degrees;
    if (m_sliding) {
        // With the default factor of 1/60, 30 degrees at 60 km/h gives 30 points a step.
        const int points = std::max(
            1,
            static_cast<int>(std::lround(m_angle * m_speed_kmh * settings.points_per_degree_kmh)));
        sc->IncreaseScore(points);
        m_reported += points;
        m_streak = true;
        m_since_slide = 0.0f;
        return;
    }
    m_since_slide += dt;
    if (m_streak && m_since_slide >= settings.grace_seconds) {
        sc->StopScore();
        m_streak = false;
    }
}

} // namespace siren

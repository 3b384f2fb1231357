/*
 * Scores close passes of traffic. Each physics step reports the speed, looks for a hit, then picks
 * the one car with the smallest side gap and scores it. Points open a streak that StopScore closes
 * on a hit or after the grace time. Gaps are taken along world x and passing along world z, so the
 * road must run along z.
 */
#include "race/near_miss_detector.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/rigidbody.h"
#include "race/score_creator.h"
#include "race/traffic_controller.h"

#include <algorithm>
#include <cmath>

namespace siren {

void NearMissDetector::on_fixed_update() {
    ScoreCreator* sc = score.get();
    TrafficController* tc = traffic.get();
    CarController* c = car.get();
    if (!c) {
        auto* manager = engine().find_service<CarSceneManager>();
        c = manager ? manager->active_car() : nullptr;
    }
    if (!sc || !tc || !c || !c->rigidbody()) return;
    const float dt = engine().time().fixed_delta_time;
    const Vec3 p = c->transform().position();
    const Vec3 v = c->rigidbody()->velocity();
    const float speed = std::sqrt(v.x * v.x + v.z * v.z);
    sc->IncreaseTopSpeed(speed * 3.6f);

    const bool hit = m_prev_speed >= 0.0f && m_prev_speed - speed > settings.crash_speed_loss;
    m_prev_speed = speed;
    if (hit) {
        ++m_crashes;
        m_cooldown = settings.crash_cooldown_seconds;
        if (m_streak) sc->StopScore();
        m_streak = false;
        // Forgets the car alongside, so passing it after the cooldown counts as a new near miss.
        m_alongside = -1;
        return;
    }
    if (m_cooldown > 0.0f) {
        m_cooldown -= dt;
        return;
    }

    int closest = -1;
    // Starts at the limit and shrinks with each accepted car, so one comparison both enforces the
    // limit and finds the closest; on a tie the earlier car stays.
    float best_gap = settings.max_side_gap;
    float passing = 0.0f;
    if (speed * 3.6f >= settings.min_speed_kmh) {
        const auto& cars = tc->cars();
        for (std::size_t i = 0; i < cars.size(); ++i) {
            const auto& t = cars[i];
            if (!t.object || t.knocked > 0.0f) continue;
            const Vec3 q = t.object->transform().position();
            if (std::abs(q.z - p.z) > settings.car_length) continue; // not alongside
            // Centre distance less one car width: centres 3 apart with a width of 2 leave a gap of
            // 1.
            const float gap = std::abs(q.x - p.x) - settings.car_width;
            if (gap < 0.0f || gap >= best_gap) continue; // touching is no near miss
            // Speeds are signed along z: at 30 m/s, a car doing 20 in direction +1 is passed at 36
            // km/h, in direction -1 at 180.
            const float rel =
                std::abs(v.z - t.speed * static_cast<float>(tc->direction(t.lane))) * 3.6f;
            if (rel < settings.min_passing_kmh) continue;
            best_gap = gap;
            closest = static_cast<int>(i);
            passing = rel;
        }
    }
    if (closest >= 0) {
        // Staying beside the same car keeps earning points but counts as one near miss; only a
        // change of index adds another.
        if (closest != m_alongside) ++m_near_misses;
        m_alongside = closest;
        // Runs from near 0 at the gap limit to 1 at touching distance, so the factor below goes
        // from about 0.5 to 1.5.
        const float closeness = 1.0f - best_gap / settings.max_side_gap;
        const int points = std::max(
            1,
            static_cast<int>(std::lround(passing * settings.points_per_kmh * (0.5f + closeness))));
        sc->IncreaseScore(points);
        m_reported += points;
        m_streak = true;
        m_since_close = 0.0f;
        return;
    }
    m_alongside = -1;
    m_since_close += dt;
    if (m_streak && m_since_close >= settings.grace_seconds) {
        sc->StopScore();
        m_streak = false;
    }
}

} // namespace siren

#include "vehicle/autopilot.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/car/drive_input.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace siren {

void Autopilot::on_fixed_update() {
    CarController* c = car ? car.get() : engine().service<CarSceneManager>().active_car();
    if (!c || line.size() < 2) return;
    for (const Ref<GameObject>& o : stop_when_active)
        if (o && o->active_in_hierarchy()) m_stopped = true;
    if (m_stopped) {
        // The brake while rolling, the handbrake alone once still: a brake held at a standstill
        // would select reverse and back the car off the run-out.
        const bool rolling = std::fabs(c->forward_speed()) > 0.5f;
        c->set_input(DriveInput{0.0f, rolling ? 1.0f : 0.0f, 0.0f, true});
        return;
    }
    bool waiting = start_when_active && !start_when_active->active_in_hierarchy();
    if (start_seconds > 0.0f)
        waiting = engine().service<Input>().scene_steps() <
                  static_cast<std::uint64_t>(
                      std::lround(start_seconds / engine().time().fixed_delta_time));
    if (!driving || waiting) {
        c->set_input(DriveInput{0.0f, 0.0f, 0.0f, true}); // a held brake would select reverse
        return;
    }
    ++m_driven_steps;
    if (give_up_seconds > 0.0f && static_cast<double>(m_driven_steps) *
                                          static_cast<double>(engine().time().fixed_delta_time) >
                                      static_cast<double>(give_up_seconds)) {
        driving = false;
        m_gave_up = true;
        m_stopped = true; // from the next step on it brakes to a stop as at the finish
        c->set_input(DriveInput{0.0f, 0.0f, 0.0f, true});
        char text[128];
        std::snprintf(text, sizeof text,
                      "Autopilot: gave up after %.0f s of driving without reaching the end",
                      static_cast<double>(give_up_seconds));
        engine().log().error(text);
        return;
    }
    const Transform& t = c->transform();
    m_cursor.match(line, t.position());
    const float progress = m_cursor.progress();
    const std::vector<float>& distances = m_cursor.distances();
    const float speed = c->speed_kmh();
    const float mps = speed / 3.6f;

    const float ahead = std::clamp(settings.lookahead_min + settings.lookahead_per_mps * mps,
                                   settings.lookahead_min, settings.lookahead_max);
    const Vec3 target = t.inverse_transform_point(m_cursor.point_at(line, progress + ahead));
    const float heading = std::atan2(target.x, target.z) * kRadToDeg; // positive: to the right
    DriveInput in;
    in.steer = std::clamp(heading / settings.full_steer_degrees, -1.0f, 1.0f);

    // The speed to hold now: the line's, lowered for anything slower within braking distance.
    float want = m_cursor.speed_at(line, progress);
    for (std::size_t i = m_cursor.segment() + 1; i < line.size(); ++i) {
        const float d = distances[i] - progress;
        if (d <= 0.0f) continue;
        const float v = line[i].speed_kmh / 3.6f;
        const float reach = std::sqrt(v * v + 2.0f * settings.braking_decel * d) * 3.6f;
        want = std::min(want, reach);
        if (d > 150.0f) break;
    }
    m_target_kmh = want;

    m_airborne = !c->wheels().empty();
    for (const WheelCollider* w : c->wheels())
        m_airborne = m_airborne && !w->is_grounded();
    if (m_airborne) {
        // Nothing the tyres do changes the flight, but what they are set to meets the ground at
        // the touchdown: a steer toward the line or a held brake there turns or trips the car.
        // So the front wheels follow the flight direction (as seen from the car) and the
        // throttle only keeps the engine near the target, judged on the ground speed alone
        // (the fall adds to the car's speed).
        in = DriveInput{};
        if (const Rigidbody* rb = c->rigidbody()) {
            const Vec3 velocity = rb->velocity();
            const Vec3 v = t.inverse_transform_direction(velocity);
            // The car's own steer limit at this speed turns the wanted angle into an input.
            const CarSettings& cs = c->settings();
            const float reach =
                std::clamp(std::fabs(v.z) / std::max(0.01f, cs.steer_limit_speed), 0.0f, 1.0f);
            const float limit = lerp(cs.max_steer_angle, cs.high_speed_steer_angle, reach);
            if (v.z > 1.0f && limit > 0.0f)
                in.steer = std::clamp(std::atan2(v.x, v.z) * kRadToDeg / limit, -1.0f, 1.0f);
            const float ground_kmh =
                std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z) * 3.6f;
            if (want > ground_kmh)
                in.throttle =
                    std::clamp((want - ground_kmh) * settings.throttle_gain + 0.2f, 0.0f, 1.0f);
        }
        c->set_input(in);
        return;
    }

    const float error = want - speed;
    if (error > 0.0f) {
        in.throttle = std::clamp(error * settings.throttle_gain + 0.2f, 0.0f, 1.0f);
    } else if (-error > settings.brake_deadband_kmh) {
        in.brake = std::clamp(-error * settings.brake_gain, 0.0f, 1.0f);
    }
    c->set_input(in);
}

} // namespace siren

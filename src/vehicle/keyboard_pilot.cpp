#include "vehicle/keyboard_pilot.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

#include <algorithm>
#include <cmath>

namespace siren {

namespace {

constexpr Key kKeys[] = {Key::Up, Key::Down, Key::Left, Key::Right};

float wrap_angle(float radians) {
    while (radians > kPi)
        radians -= 2.0f * kPi;
    while (radians < -kPi)
        radians += 2.0f * kPi;
    return radians;
}

} // namespace

float KeyboardPilot::random_unit() {
    // xorshift32: a small, fixed sequence per seed.
    m_random ^= m_random << 13;
    m_random ^= m_random >> 17;
    m_random ^= m_random << 5;
    return static_cast<float>(m_random & 0xFFFFFFu) / static_cast<float>(0x7FFFFFu) - 1.0f;
}

void KeyboardPilot::measure_bends() {
    // How sharply the road bends at each point: the change of direction between the segments
    // before and after it, over their mean length.
    m_bend_kmh.assign(line.size(), INFINITY);
    const float turn_rate = settings.key_turn_degrees_per_second * kDegToRad;
    float misjudged = 1.0f; // this bend's error of judgement
    bool in_bend = false;
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        const Vec3 a = line[i].position - line[i - 1].position;
        const Vec3 b = line[i + 1].position - line[i].position;
        const float la = std::hypot(a.x, a.z), lb = std::hypot(b.x, b.z);
        if (la < 0.1f || lb < 0.1f) continue;
        const float turn = std::fabs(wrap_angle(std::atan2(b.x, b.z) - std::atan2(a.x, a.z)));
        if (turn < 0.02f) {
            in_bend = false;
            continue;
        }
        if (!in_bend && seed != 0 && settings.bend_misjudge > 0.0f)
            misjudged = 1.0f + settings.bend_misjudge * random_unit();
        in_bend = true;
        const float radius = 0.5f * (la + lb) / turn;
        m_bend_kmh[i] = radius * turn_rate * 3.6f * misjudged;
    }
}

void KeyboardPilot::press(KeySlot slot, bool down) {
    if (m_keys[slot] == down) return;
    m_keys[slot] = down;
    engine().service<Input>().feed_key(kKeys[slot], down);
}

void KeyboardPilot::release_all() {
    for (int k = 0; k < kKeyCount; ++k)
        press(static_cast<KeySlot>(k), false);
}

void KeyboardPilot::on_disable() {
    release_all();
}

void KeyboardPilot::on_fixed_update() {
    CarController* car = engine().service<CarSceneManager>().active_car();
    if (!car || line.size() < 2 || !driving) {
        release_all();
        return;
    }
    if (!m_seeded) {
        m_seeded = true;
        m_random = seed * 2654435761u + 1u;
        if (seed != 0) m_speed_factor = 1.0f + settings.speed_spread * random_unit();
    }

    // What the player sees at this step.
    const float dt = engine().time().fixed_delta_time;
    const Transform& t = car->transform();
    Sight now;
    now.position = t.position();
    const Vec3 forward = t.forward();
    now.yaw = std::atan2(forward.x, forward.z);
    if (const Rigidbody* rb = car->rigidbody()) now.velocity = rb->velocity();
    now.speed_kmh = car->speed_kmh();
    now.airborne = !car->wheels().empty();
    for (const WheelCollider* w : car->wheels())
        now.airborne = now.airborne && !w->is_grounded();
    // The turning seen is the turn over the last tenth of a second, not the body's wobble.
    constexpr std::uint64_t kRateSteps = 5;
    if (m_seen >= kRateSteps) {
        const Sight& before = m_history[(m_seen - kRateSteps) % kHistory];
        now.yaw_rate = wrap_angle(now.yaw - before.yaw) / (static_cast<float>(kRateSteps) * dt);
    }
    m_history[m_seen % kHistory] = now;
    ++m_seen;

    const auto steps_per_decision =
        static_cast<std::uint64_t>(std::max(1L, std::lround(settings.decision_interval / dt)));
    // The sight kept reaches back a little over a second.
    const auto delay_steps = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(std::ceil(std::max(0.0f, settings.reaction_delay) / dt)),
        kHistory - kRateSteps - 1);
    const auto start = static_cast<std::uint64_t>(std::lround(start_seconds / dt));
    const std::uint64_t step = engine().service<Input>().scene_steps();
    // A tap ends within the decision.
    if (m_steer_steps > 0 && --m_steer_steps == 0) {
        press(kLeft, false);
        press(kRight, false);
        m_overshooting = false;
    }
    // The first decision comes a reaction time after the start; then ten a second.
    if (step < start + delay_steps || m_seen <= delay_steps) return;
    if ((step - start - delay_steps) % steps_per_decision != 0) return;
    decide(m_history[(m_seen - 1 - delay_steps) % kHistory], static_cast<float>(delay_steps) * dt,
           static_cast<int>(steps_per_decision));
}

void KeyboardPilot::decide(const Sight& seen, float delay, int steps) {
    // A player knows where on the road they are.
    if (m_cursor.match(line, seen.position) || m_bend_kmh.size() != line.size()) measure_bends();
    const float seen_progress = m_cursor.progress();

    // Where the car is by now, as the player reckons from what was seen.
    const Vec3 flat_velocity{seen.velocity.x, 0.0f, seen.velocity.z};
    const Vec3 position = seen.position + flat_velocity * delay;
    const float yaw = seen.yaw + seen.yaw_rate * delay;
    const float mps = seen.speed_kmh / 3.6f;

    if (seen.airborne) {
        // Nothing to steer in the air: the wheels straight for the touchdown, the throttle held
        // as it was.
        press(kLeft, false);
        press(kRight, false);
        press(kBrake, false);
        m_steer_steps = 0;
        m_overshooting = false;
        return;
    }

    // Steering: toward a point ahead on the line, a little off it as a player's aim wanders.
    if (settings.aim_jitter > 0.0f && seed != 0)
        m_aim_offset = std::clamp(m_aim_offset + 0.25f * settings.aim_jitter * random_unit(),
                                  -settings.aim_jitter, settings.aim_jitter);
    const float reckoned = seen_progress + glm::length(flat_velocity) * delay;
    const float aim_distance =
        std::clamp(settings.aim_min + settings.aim_per_mps * mps, settings.aim_min,
                   std::min(settings.aim_max, settings.sight));
    const float aim_at = std::min(reckoned + aim_distance, seen_progress + settings.sight);
    Vec3 aim = m_cursor.point_at(line, aim_at);
    const Vec3 along = m_cursor.point_at(line, aim_at + 1.0f) - aim;
    const Vec3 across = glm::length(Vec3{along.x, 0.0f, along.z}) > 1e-4f
                            ? glm::normalize(Vec3{along.z, 0.0f, -along.x})
                            : Vec3{0.0f};
    aim += across * m_aim_offset;
    const float wanted_yaw = std::atan2(aim.x - position.x, aim.z - position.z);
    const float error = wrap_angle(wanted_yaw - yaw) * kRadToDeg; // positive: to the right
    m_error = error;
    const float share =
        std::clamp((std::fabs(error) - settings.steer_dead_degrees) /
                       std::max(0.1f, settings.steer_hold_degrees - settings.steer_dead_degrees),
                   0.0f, 1.0f);
    const float dt = engine().time().fixed_delta_time;
    if (!m_overshooting) {
        m_steer_steps = static_cast<int>(std::lround(share * static_cast<float>(steps)));
        if (m_steer_steps > 0) {
            m_steer_steps = std::max(
                m_steer_steps, static_cast<int>(std::ceil(settings.shortest_tap / dt - 1e-3f)));
            // Now and then a correction goes on too long: the key stays down through this
            // decision and half of the next.
            if (seed != 0 && settings.overshoot_chance > 0.0f &&
                0.5f * (random_unit() + 1.0f) < settings.overshoot_chance) {
                m_steer_steps = steps + steps / 2;
                m_overshooting = true;
            }
        }
        press(kRight, m_steer_steps > 0 && error > 0.0f);
        press(kLeft, m_steer_steps > 0 && error < 0.0f);
    }

    // Speed: what the road within sight asks for, lowered for anything slower ahead that the
    // brakes must reach in time.
    float want = INFINITY;
    const std::vector<float>& distances = m_cursor.distances();
    for (std::size_t i = m_cursor.segment(); i < line.size(); ++i) {
        const float d = std::max(0.0f, distances[i] - seen_progress);
        if (d > settings.sight) break;
        const float v = std::min(line[i].speed_kmh, m_bend_kmh[i]) / 3.6f;
        want = std::min(want, std::sqrt(v * v + 2.0f * settings.braking_decel * d) * 3.6f);
    }
    if (!std::isfinite(want)) want = line.back().speed_kmh;
    want *= m_speed_factor;
    m_want = want;
    const float speed = seen.speed_kmh;
    const float off = std::fabs(error);
    bool gas = speed < want - settings.speed_band_kmh;
    bool brake = speed > want + settings.speed_band_kmh && speed > 5.0f;
    // Far off the aim at speed: off the throttle. Crawling, a player drives round on the gas.
    if (off > settings.lift_degrees && speed > settings.crawl_kmh) gas = false;
    if (off > settings.brake_degrees && speed > 30.0f) brake = true;
    press(kThrottle, gas && !brake);
    press(kBrake, brake);
}

} // namespace siren

/*
 * Turns the driver's pedals and steering into wheel torques and steer angles, and the wheels'
 * motion back into engine speed. Input is cleaned and stored when it arrives, then consumed by the
 * physics step, which measures the car's speed, picks a gear, computes the drive torque and hands
 * it to the wheels. The gearbox runs before the engine: it judges the rpm left by the previous
 * step, and the engine then uses the gear and clutch it has just set. The wheel list is a cache
 * rebuilt on demand, so code that walks it calls ensure_wheels() first or runs after something
 * that did.
 */
#include "platform/car/car_controller.h"

#include "platform/car/car_scene_manager.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

#include <algorithm>
#include <cmath>

namespace siren {

namespace {

// About 9.55; multiplying turns rad/s into rpm, dividing turns rpm into rad/s.
constexpr float kRadPerSecToRpm = 60.0f / (2.0f * kPi);
constexpr float kStandstill = 0.5f; // m/s under which the car counts as stopped for gear changes
constexpr float kStallRpm = 100.0f; // a stopped engine below this has come to rest

// Has to run before clamping, because a NaN passes through std::clamp unchanged. An infinity
// becomes 0 here, not the nearest limit.
float finite_or_zero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

} // namespace

void CarController::set_settings(CarSettings settings) {
    if (settings.gear_ratios.empty()) {
        engine().log().error("CarController on '" + game_object().name() +
                             "': a car needs at least one gear");
        settings.gear_ratios = m_settings.gear_ratios;
    }
    // torque_at() reads the first and last point unconditionally, so the stored curve must never
    // be empty.
    if (settings.torque_curve.empty()) settings.torque_curve = m_settings.torque_curve;
    // torque_at() stops at the first point at or above the asked rpm, which works only on a curve
    // in rising order.
    std::sort(settings.torque_curve.begin(), settings.torque_curve.end(),
              [](const TorquePoint& a, const TorquePoint& b) { return a.rpm < b.rpm; });
    m_settings = std::move(settings);
    // A shorter gear list pulls the current gear down to the new top one; neutral and reverse are
    // below any count and stay.
    m_gear = std::min(m_gear, gear_count());
    m_wheels_dirty = true; // drive type and pivot name may have changed
}

void CarController::start_engine() {
    if (m_running) return;
    m_running = true;
    // An engine restarted while still spinning down keeps its higher revs.
    m_rpm = std::max(m_rpm, m_settings.idle_rpm);
}

// Clears the flag only; update_engine() then cuts the torque and lets the rpm decay over the
// following steps.
void CarController::stop_engine() {
    m_running = false;
}

void CarController::set_input(const DriveInput& input) {
    m_input.throttle = clamp01(finite_or_zero(input.throttle));
    m_input.brake = clamp01(finite_or_zero(input.brake));
    m_input.steer = std::clamp(finite_or_zero(input.steer), -1.0f, 1.0f);
    m_input.steer_intent = std::clamp(finite_or_zero(input.steer_intent), -1.0f, 1.0f);
    m_input.handbrake = input.handbrake;
}

Rigidbody* CarController::rigidbody() const {
    return game_object().get<Rigidbody>();
}

void CarController::on_enable() {
    m_rpm = m_running ? std::max(m_rpm, m_settings.idle_rpm) : m_rpm;
    if (m_register_as_player) engine().service<CarSceneManager>().set_active_car(this);
}

// --- wheels ------------------------------------------------------------------------------

void CarController::ensure_wheels() {
    // The cached list is reused until it is marked dirty or one of its collider references reads
    // empty, which means that wheel is gone.
    if (!m_wheels_dirty) {
        for (const WheelInfo& w : m_wheel_info)
            if (!w.collider) m_wheels_dirty = true;
        if (!m_wheels_dirty) return;
    }
    m_wheels_dirty = false;
    std::vector<WheelCollider*> found;
    game_object().get_all_in_children<WheelCollider>(found);
    std::vector<Vec3> local(found.size());
    float zmin = 0.0f;
    float zmax = 0.0f;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // Positions are taken in the car's own space, so the sorting into corners does not depend
        // on where the car stands or how it is turned.
        local[i] = transform().inverse_transform_point(found[i]->transform().position());
        zmin = i == 0 ? local[i].z : std::min(zmin, local[i].z);
        zmax = i == 0 ? local[i].z : std::max(zmax, local[i].z);
    }
    // The axles are split halfway between the extreme wheels, not at the car's origin: wheels at z
    // -1.3 and 1.5 give 0.1. When they all lie within a millimetre there is just one axle, and the
    // sign of z decides whether it is front or rear.
    const float mid = zmax - zmin > 1e-3f ? 0.5f * (zmin + zmax) : 0.0f;
    auto is_front = [&](std::size_t i) {
        return zmax - zmin > 1e-3f ? local[i].z > mid : local[i].z >= 0.0f;
    };

    // One wheel per corner: the most forward (front) or rearmost (rear) on each side.
    int corner_of[4] = {-1, -1, -1, -1};
    for (std::size_t i = 0; i < found.size(); ++i) {
        const bool front = is_front(i);
        const bool left = local[i].x < 0.0f;
        // Gives the same numbers as WheelPosition, which wheel() relies on: a rear-right wheel is
        // 2 + 1 = 3. A wheel exactly on the centre line counts as right.
        const int corner = (front ? 0 : 2) + (left ? 0 : 1);
        const int best = corner_of[corner];
        if (best < 0 || (front ? local[i].z > local[static_cast<std::size_t>(best)].z
                               : local[i].z < local[static_cast<std::size_t>(best)].z))
            corner_of[corner] = static_cast<int>(i);
    }
    std::vector<std::size_t> order;
    for (int c : corner_of)
        if (c >= 0) order.push_back(static_cast<std::size_t>(c));
    // Wheels that won no corner, such as a middle axle, follow the corner wheels in the order they
    // were found.
    for (std::size_t i = 0; i < found.size(); ++i)
        if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);

    m_wheel_info.clear();
    m_wheels.clear();
    for (WheelCollider*& c : m_corners)
        c = nullptr;
    for (std::size_t i : order) {
        WheelInfo info;
        info.collider = found[i];
        info.front = is_front(i);
        info.left = local[i].x < 0.0f;
        // The comparison covers both two-wheel cases: with FrontWheels it is true for front
        // wheels, with RearWheels it is false == front, true for rear ones.
        info.driven = m_settings.drive == DriveType::AllWheels ||
                      (m_settings.drive == DriveType::FrontWheels) == info.front;
        Transform& wt = found[i]->transform();
        // A pivot that already exists is reused, so a wheel model under it survives a rebuild of
        // the list.
        Transform* pivot = wt.find(m_settings.wheel_pivot_name);
        if (!pivot) pivot = &engine().create_object(m_settings.wheel_pivot_name, &wt).transform();
        info.pivot = &pivot->game_object();
        m_wheel_info.push_back(info);
        m_wheels.push_back(found[i]);
    }
    for (int c = 0; c < 4; ++c)
        if (corner_of[c] >= 0) m_corners[c] = found[static_cast<std::size_t>(corner_of[c])];
}

const std::vector<WheelCollider*>& CarController::wheels() {
    ensure_wheels();
    return m_wheels;
}

WheelCollider* CarController::wheel(WheelPosition position) {
    ensure_wheels();
    return m_corners[static_cast<int>(position)];
}

GameObject* CarController::wheel_pivot(std::size_t index) {
    ensure_wheels();
    if (index >= m_wheel_info.size()) return nullptr;
    WheelInfo& w = m_wheel_info[index];
    // ensure_wheels() checks the colliders only, so a pivot destroyed on its own is found again or
    // recreated here.
    if (!w.pivot && w.collider) {
        Transform& wt = w.collider->transform();
        Transform* pivot = wt.find(m_settings.wheel_pivot_name);
        if (!pivot) pivot = &engine().create_object(m_settings.wheel_pivot_name, &wt).transform();
        w.pivot = &pivot->game_object();
    }
    return w.pivot.get();
}

bool CarController::is_front_wheel(std::size_t index) {
    ensure_wheels();
    return index < m_wheel_info.size() && m_wheel_info[index].front;
}

bool CarController::is_left_wheel(std::size_t index) {
    ensure_wheels();
    return index < m_wheel_info.size() && m_wheel_info[index].left;
}

void CarController::set_front_camber(float degrees) {
    m_front_camber = finite_or_zero(degrees);
}
void CarController::set_rear_camber(float degrees) {
    m_rear_camber = finite_or_zero(degrees);
}

// The distance goes straight to the present colliders and is not stored in the car, so a wheel
// added later keeps its own value.
void CarController::set_front_suspension_distance(float metres) {
    ensure_wheels();
    for (WheelInfo& w : m_wheel_info)
        if (w.front && w.collider) w.collider->set_suspension_distance(metres);
}

void CarController::set_rear_suspension_distance(float metres) {
    ensure_wheels();
    for (WheelInfo& w : m_wheel_info)
        if (!w.front && w.collider) w.collider->set_suspension_distance(metres);
}

// --- driving -----------------------------------------------------------------------------

float CarController::torque_at(float rpm) const {
    // Linear interpolation with flat ends. With the default curve 2600 rpm lies halfway between
    // 2000 (300 N·m) and 3200 (350 N·m) and gives 325 N·m.
    const auto& curve = m_settings.torque_curve;
    if (rpm <= curve.front().rpm) return curve.front().torque;
    for (std::size_t i = 1; i < curve.size(); ++i) {
        if (rpm > curve[i].rpm) continue;
        const float span = curve[i].rpm - curve[i - 1].rpm;
        const float t = span > 0.0f ? (rpm - curve[i - 1].rpm) / span : 1.0f;
        return lerp(curve[i - 1].torque, curve[i].torque, t);
    }
    return curve.back().torque;
}

float CarController::gear_ratio(int gear) const {
    // The reverse ratio is negative whatever sign the setting has; that sign alone makes the wheel
    // torque push backward.
    if (gear < 0) return -std::fabs(m_settings.reverse_ratio);
    if (gear == 0) return 0.0f;
    // The cap is needed when set_settings() shortens the gear list during a shift, since
    // m_target_gear still holds the old number.
    return m_settings.gear_ratios[static_cast<std::size_t>(std::min(gear, gear_count()) - 1)];
}

// The old gear stays in m_gear until the timer runs out. The open clutch meanwhile brings the
// wheel torque to zero, as update_engine() multiplies by it.
void CarController::start_shift(int gear) {
    m_target_gear = gear;
    m_shifting = true;
    m_shift_timer = m_settings.shift_time;
    m_clutch = 0.0f;
}

// Takes the pedals as pressed, before on_fixed_update() swaps them for reverse, so `brake` here is
// the brake pedal in every gear.
void CarController::update_gearbox(float gas, float brake, float dt) {
    if (m_shifting) {
        m_shift_timer -= dt;
        if (m_shift_timer <= 0.0f) {
            m_gear = m_target_gear;
            m_shifting = false;
        }
    }
    if (!m_shifting) {
        const float engage = m_settings.clutch_engage_time;
        // The clutch closes linearly: with the default 0.2 s, a step of 0.02 s adds 0.1. A time of
        // zero or less closes it at once.
        m_clutch = engage > 0.0f ? std::min(1.0f, m_clutch + dt / engage) : 1.0f;
    }
    if (!m_running || m_shifting) return;

    // Direction: brake held at a standstill selects reverse; gas selects first.
    if (m_gear >= 0) {
        // Only forward speed is bounded, so a car rolling backward also qualifies. Releasing the
        // brake or touching the gas restarts the wait.
        if (brake > 0.0f && gas <= 0.0f && m_forward_speed < kStandstill) {
            m_reverse_hold += dt;
            if (m_reverse_hold >= m_settings.reverse_delay) {
                m_gear = -1;
                m_reverse_hold = 0.0f;
                return;
            }
        } else {
            m_reverse_hold = 0.0f;
        }
        if (m_gear == 0 && gas > 0.0f) m_gear = 1;
    } else if (gas > 0.0f && brake <= 0.0f && m_forward_speed > -kStandstill) {
        // Leaving reverse needs no delay, but the car must have slowed to less than 0.5 m/s
        // backward and the brake must be up.
        m_gear = 1;
        return;
    }
    if (m_gear >= 1) {
        // The two thresholds must lie far enough apart that a shift does not trigger its opposite.
        // By default, going from first to second at 5800 rpm lands near 5800 * 2.2 / 3.5 = 3646,
        // well above the 2200 that shifts down.
        if (m_rpm > m_settings.shift_up_rpm && m_gear < gear_count())
            start_shift(m_gear + 1);
        else if (m_rpm < m_settings.shift_down_rpm && m_gear > 1)
            start_shift(m_gear - 1);
    }
}

void CarController::update_engine(float gas, float dt) {
    // Driven wheels' average angular speed gives the engine speed through the gears.
    float omega = 0.0f;
    float radius_sum = 0.0f;
    int driven = 0;
    for (const WheelInfo& w : m_wheel_info)
        if (w.driven && w.collider) {
            omega += w.collider->rpm() / kRadPerSecToRpm;
            radius_sum += w.collider->radius();
            ++driven;
        }
    if (driven > 0) omega /= static_cast<float>(driven);
    const float ratio = gear_ratio(m_gear) * m_settings.final_drive;

    if (!m_running) {
        // The floor of zero keeps a long step from turning the rpm negative. Proportional decay
        // alone would never reach zero, hence the cut-off below.
        m_rpm *= std::max(0.0f, 1.0f - m_settings.stopped_rpm_decay * dt);
        if (m_rpm < kStallRpm) m_rpm = 0.0f;
        m_engine_torque = 0.0f;
        m_wheel_torque = 0.0f;
        return;
    }
    // Free engine: torque against inertia, slowed by its own friction. The driver lifts the gas
    // while a shift is under way.
    const float free_gas = m_shifting ? 0.0f : gas;
    // Torque over inertia is angular acceleration: 220 N·m / 0.25 kg·m² = 880 rad/s², which over
    // 0.02 s adds about 168 rpm.
    float free_rpm =
        m_rpm + torque_at(m_rpm) * free_gas / m_settings.engine_inertia * dt * kRadPerSecToRpm;
    free_rpm *= std::max(0.0f, 1.0f - m_settings.engine_friction * dt);
    free_rpm = std::clamp(free_rpm, m_settings.idle_rpm, m_settings.redline_rpm);
    // Engine speed dictated by the wheels: 20 rad/s in first gear (3.5 * 3.42 = 11.97) is about
    // 2286 rpm. The idle floor keeps the engine turning when the car stands in gear.
    const float coupled = std::max(m_settings.idle_rpm, std::fabs(omega * ratio) * kRadPerSecToRpm);
    // An open clutch leaves the engine at its free speed and a closed one ties it to the wheels;
    // in between the two are blended.
    m_rpm = m_gear == 0 ? free_rpm : lerp(free_rpm, coupled, m_clutch);
    // Wheel speed can push the engine past the redline. The 5% margin lets m_rpm stay there, so
    // the limiter below holds the torque at zero.
    m_rpm = std::min(m_rpm, m_settings.redline_rpm * 1.05f);

    m_engine_torque = m_rpm >= m_settings.redline_rpm ? 0.0f : torque_at(m_rpm) * gas;
    float limit = m_gear < 0 ? m_settings.reverse_top_speed_kmh : m_settings.top_speed_kmh;
    // At 157.5 km/h with a limit of 160 the drive is halved; at the limit it is gone.
    const float fade = clamp01((limit - std::fabs(m_forward_speed) * 3.6f) / 5.0f);
    m_wheel_torque = m_engine_torque * m_clutch * ratio * m_settings.efficiency * fade;
    // Part of the torque spins up the engine itself: through the gears its inertia weighs like
    // extra mass on the driven wheels (a fifth more in first gear for the sedan).
    const Rigidbody* rb = rigidbody();
    if (rb && driven > 0 && radius_sum > 0.0f) {
        const float r = radius_sum / static_cast<float>(driven);
        // Engine inertia seen at the road is I * ratio² / r². In first gear with 0.34 m wheels
        // that is 0.25 * 143.3 / 0.1156, about 310 kg beside the car's 1500. An open clutch
        // disconnects it, hence the factor m_clutch.
        m_wheel_torque /=
            1.0f + m_settings.engine_inertia * ratio * ratio * m_clutch / (rb->mass() * r * r);
    }
}

void CarController::on_fixed_update() {
    Rigidbody* rb = rigidbody();
    if (!rb) return;
    ensure_wheels();
    const float dt = engine().time().fixed_delta_time;
    const Vec3 velocity = rb->velocity();
    m_speed = glm::length(velocity);
    m_forward_speed = glm::dot(velocity, transform().forward());
    // The stored input is left alone, so it takes effect again once the car is controllable. Until
    // then the steering returns to centre and the car coasts.
    const DriveInput in = m_controllable ? m_input : DriveInput{};
    m_applied = in;

    // Steering: rate-limited toward a limit that narrows with speed.
    const float reach =
        clamp01(std::fabs(m_forward_speed) / std::max(0.01f, m_settings.steer_limit_speed));
    // At 20 m/s, half the default limit speed, full lock is halfway between 34.4 and 6.9 degrees,
    // about 20.7.
    const float limit = lerp(m_settings.max_steer_angle, m_settings.high_speed_steer_angle, reach);
    m_steer = move_towards(m_steer, in.steer * limit, m_settings.steer_rate * dt);

    update_gearbox(in.throttle, in.brake, dt);
    // In reverse the brake pedal drives (backward) and the gas pedal brakes.
    const float gas = m_gear < 0 ? in.brake : in.throttle;
    const float brake = m_gear < 0 ? in.throttle : in.brake;
    update_engine(gas, dt);

    int driven = 0;
    for (const WheelInfo& w : m_wheel_info)
        if (w.driven) ++driven;
    const float per_wheel = driven > 0 ? m_wheel_torque / static_cast<float>(driven) : 0.0f;
    const float coast = gas <= 0.0f && brake <= 0.0f ? m_settings.rolling_torque : 0.0f;
    for (const WheelInfo& w : m_wheel_info) {
        WheelCollider* c = w.collider.get();
        if (!c) continue;
        if (w.front) c->set_steer_angle(m_steer);
        c->set_motor_torque(w.driven ? per_wheel : 0.0f);
        float brake_torque = brake * m_settings.brake_torque + coast;
        // Grip is written on every step, also when it is 1, so releasing the handbrake restores
        // the rear tyres.
        float grip = 1.0f;
        if (in.handbrake && !w.front) {
            // The stronger of the two brakes counts; they do not add up.
            brake_torque = std::max(brake_torque, m_settings.handbrake_torque);
            grip = m_settings.handbrake_grip;
        }
        c->set_brake_torque(brake_torque);
        c->set_friction_scale(grip);
    }
    // Velocity times speed makes the drag grow with the square of speed: 0.45 * 30² = 405 N at 30
    // m/s.
    if (m_settings.air_drag > 0.0f) rb->add_force(-velocity * m_speed * m_settings.air_drag);
}

void CarController::on_late_update() {
    ensure_wheels();
    for (const WheelInfo& w : m_wheel_info) {
        const WheelCollider* c = w.collider.get();
        GameObject* pivot = w.pivot.get();
        if (!c || !pivot) continue;
        const float camber = w.front ? m_front_camber : m_rear_camber;
        // Negative camber leans the top of the wheel toward the car on both sides.
        const float tilt = w.left ? camber : -camber;
        // The order of the products matters: each turn acts in the frame left by the one before,
        // so the wheel spins about an axle that is already steered and tilted. Spin applied
        // earlier would make the camber axis roll with the wheel.
        Quat q = c->transform().rotation();
        if (m_settings.visual_steer) q = q * angle_axis(c->steer_angle(), kUp);
        q = q * angle_axis(tilt, kForward);
        if (m_settings.visual_spin) q = q * angle_axis(c->spin_angle(), kRight);
        pivot->transform().set_position_and_rotation(c->wheel_center(), q);
    }
}

} // namespace siren

#include "vehicle/player_driver.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/car/drive_input.h"
#include "platform/car/touch_drive_panel.h"
#include "platform/input/input.h"
#include "vehicle/autopilot.h"

#include <algorithm>
#include <cmath>

namespace siren {

void PlayerDriver::on_start() {
    // The scene that has an autopilot is built with it: look once, not every frame.
    m_autopilot = engine().find_object_of_type<Autopilot>() != nullptr;
    // The touch buttons go through the same steering ramp as the keys.
    if (touch) touch->drives_car = false;
}

bool PlayerDriver::in_play() const {
    const bool shown = !controls || controls->active_in_hierarchy();
    if (start_seconds > 0.0f) {
        const auto start = static_cast<std::uint64_t>(
            std::lround(start_seconds / engine().time().fixed_delta_time));
        if (engine().service<Input>().scene_steps() < start) return false;
        // The controls show at the end of the frame the race starts in; once shown, hiding them
        // takes the input out of play again.
        if (m_controls_seen && !shown) return false;
    } else if (!shown) {
        return false;
    }
    for (const Ref<GameObject>& o : out_of_play)
        if (o && o->active_in_hierarchy()) return false;
    return true;
}

float PlayerDriver::ramp(const SteeringSettings& s, float current, float held, float speed,
                         float dt) {
    const float v = std::fabs(speed);
    float travel = 1.0f / (1.0f + v / std::max(0.01f, s.speed_half_travel));
    if (v > s.speed_steady_turn) travel *= s.speed_steady_turn / v;
    travel = std::max(s.min_travel, travel);
    const float target = held * travel;
    float rate = s.ramp_up_per_second;
    if (held == 0.0f || std::fabs(target) < std::fabs(current)) rate = s.ramp_back_per_second;
    if (held != 0.0f && current * held < 0.0f) rate = s.counter_per_second;
    const float step = rate * dt;
    if (std::fabs(target - current) <= step) return target;
    return current + (target > current ? step : -step);
}

float PlayerDriver::stick_curve(const SteeringSettings& s, float stick) {
    const float a = std::fabs(stick);
    if (a <= s.stick_dead_zone) return 0.0f;
    const float t =
        std::min(1.0f, (a - s.stick_dead_zone) / std::max(0.01f, 1.0f - s.stick_dead_zone));
    return std::copysign(std::pow(t, s.stick_exponent), stick);
}

void PlayerDriver::on_fixed_update() {
    if (m_autopilot) return;
    CarController* car = engine().service<CarSceneManager>().active_car();
    if (!car) return;
    const float dt = engine().time().delta_time;
    if (controls && controls->active_in_hierarchy()) m_controls_seen = true;
    if (!in_play()) {
        m_steer = m_intent = 0.0f;
        car->set_input(DriveInput{});
        return;
    }
    if (scripted) {
        m_steer = scripted->steer;
        car->set_input(*scripted);
        return;
    }
    const Input& input = engine().service<Input>();
    DriveInput in;
    in.throttle = input.throttle();
    in.brake = input.brake();
    in.handbrake = input.handbrake();
    float held = input.steer_digital();
    if (touch) {
        in.throttle = std::max(in.throttle, touch->is_pressed(DriveButton::Gas) ? 1.0f : 0.0f);
        in.brake = std::max(in.brake, touch->is_pressed(DriveButton::Brake) ? 1.0f : 0.0f);
        in.handbrake = in.handbrake || touch->is_pressed(DriveButton::Handbrake);
        held += (touch->is_pressed(DriveButton::Right) ? 1.0f : 0.0f) -
                (touch->is_pressed(DriveButton::Left) ? 1.0f : 0.0f);
        held = std::clamp(held, -1.0f, 1.0f);
    }
    // With the handbrake on, the keys steer with their full travel at any speed: that is how a
    // player swings the rear out into a slide.
    m_steer = ramp(steering, m_steer, held, in.handbrake ? 0.0f : car->forward_speed(), dt);
    // A stick moved past its dead zone steers directly; the ramp follows it so that letting go
    // of the stick while a key is held carries on smoothly.
    // What the player asks for: the same ramp with the full travel of a standstill.
    m_intent = ramp(steering, m_intent, held, 0.0f, dt);
    const float stick = stick_curve(steering, input.steer_analog());
    if (stick != 0.0f) m_steer = m_intent = stick;
    in.steer = m_steer;
    in.steer_intent = m_intent;
    car->set_input(in);
}

} // namespace siren

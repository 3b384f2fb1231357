/*
 * Small behaviours that carry state from engine services and game classes to what the player sees,
 * and from the input service to the car. Most of them poll in their update and keep little or no
 * state; the chase camera, the driver and the countdown label remember a few values between calls.
 * Missing optional references are skipped, so a scene may leave them unset.
 */
#include "content/content_behaviours.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/car/drive_input.h"
#include "platform/input/input.h"
#include "platform/loader/scene_loader.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "content/game_sounds.h"
#include "race/end_level_script.h"
#include "vehicle/autopilot.h"

namespace siren {

// A progress of 45 gives a fill of 0.45 and the text "45%". The digits may take four of the eight
// bytes, which leaves room for the sign.
void LoadingBar::on_update() {
    const int progress = engine().service<SceneLoader>().Progress;
    if (fill) fill->fill_amount = static_cast<float>(progress) / 100.0f;
    if (percent) {
        char buf[8];
        auto r = std::to_chars(buf, buf + 4, progress);
        *r.ptr++ = '%';
        percent->set_text(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    }
}

void ChaseCamera::on_late_update() {
    CarController* car = engine().service<CarSceneManager>().active_car();
    if (!car) return;
    const Transform& t = car->transform();
    Vec3 flat = t.forward();
    flat.y = 0.0f;
    // A car pointing straight up or down has no level direction, and normalizing a near-zero
    // vector would divide by about zero.
    if (glm::length(flat) < 1e-3f) flat = kForward;
    flat = glm::normalize(flat);
    const Vec3 target = t.position() - flat * distance + Vec3(0.0f, height, 0.0f);
    Transform& me = transform();
    const float dt = engine().time().delta_time;
    // The first placement jumps to the target, later ones ease. At 60 frames a second and a rate
    // of 5, k is about 0.083; a 0.25 s frame would give 1.25, and the cap stops it from
    // overshooting.
    const float k = m_placed ? std::min(1.0f, dt * position_rate) : 1.0f;
    m_placed = true;
    me.set_position(glm::mix(me.position(), target, k));
    me.look_at(t.position() + flat * look_ahead + Vec3(0.0f, 0.8f, 0.0f));
}

void PlayerDriver::on_start() {
    // The scene that has an autopilot is built with it: look once, not every frame.
    m_autopilot = engine().find_object_of_type<Autopilot>() != nullptr;
}

void PlayerDriver::on_update() {
    if (m_autopilot) return;
    CarController* car = engine().service<CarSceneManager>().active_car();
    if (!car) return;
    const Input& input = engine().service<Input>();
    // Hidden controls still send this fresh input, so a throttle held when they disappear does not
    // stay on.
    DriveInput in;
    if ((!controls || controls->active_in_hierarchy())) {
        in.throttle = input.throttle();
        in.brake = input.brake();
        in.steer = input.steer();
        in.handbrake = input.handbrake();
    }
    car->set_input(in);
}

// Updates at once so the label does not show the faded look left from its last run.
void CountdownLabel::on_enable() {
    m_age = 0.0f;
    m_beeped = false;
    on_update();
}

void CountdownLabel::on_update() {
    // The beep comes with the first frame shown, not with the scene's own set-up, which
    // enables the label before the countdown hides it.
    if (!m_beeped && has_started()) {
        m_beeped = true;
        GameSounds& sounds = engine().service<GameSounds>();
        sounds.play(long_beep ? sounds.bank().beep_long : sounds.bank().beep_short, 0.8f);
    }
    auto* text = game_object().get<ui::Text>();
    if (!text) return;
    // At t = 0 the label is opaque at scale 1.6, at 0.5 it has alpha 0.75 and scale 1.15, at 1 it
    // is invisible at scale 1. `seconds` must be above 0.
    const float t = std::min(1.0f, m_age / seconds);
    text->color.a = 1.0f - t * t;
    const float scale = 1.0f + 0.6f * (1.0f - t) * (1.0f - t);
    transform().set_local_scale({scale, scale, 1.0f});
    m_age += engine().time().delta_time;
}

void EndCountDisplay::on_late_update() {
    auto* els = game_object().get_in_parent<EndLevelScript>();
    if (text) text->color.a = els && els->isCounting ? 1.0f : 0.0f;
}

void EndScreenResults::on_enable() {
    auto* els = game_object().get_in_parent<EndLevelScript>();
    if (!els) return;
    // Read once, on enabling, so the result must be final by then. Two stars light entries 0 and 1
    // and grey out entry 2.
    const int n = els->stars_earned();
    for (int i = 0; i < 3; ++i)
        if (stars[i])
            stars[i]->color = i < n ? Color{1.0f, 0.8f, 0.16f, 1.0f} : Color{0.25f, 0.27f, 0.33f, 1.0f};
    if (time) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f s", static_cast<double>(els->race_time()));
        time->set_text(buf);
    }
}

void BackKey::on_update() {
    // Calling an empty std::function throws, hence the test of `action`.
    if (engine().service<Input>().back_down() && action) action();
}

void Turntable::on_update() {
    transform().rotate(kUp, degrees_per_second * engine().time().delta_time, Space::World);
}

} // namespace siren

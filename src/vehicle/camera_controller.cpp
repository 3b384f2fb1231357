#include "vehicle/camera_controller.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/pref_store.h"
#include "progress/saved_state.h"

#include <algorithm>
#include <cmath>

namespace siren {

namespace {

Vec3 flat_direction(float yaw_degrees) {
    const float r = yaw_degrees * kDegToRad;
    return {std::sin(r), 0.0f, std::cos(r)};
}

} // namespace

float CameraController::ease_angle(float c, float a, float t) {
    // The difference wrapped into [0, 360], taken the other way round when over 180.
    float d = (a - c) - std::floor((a - c) / 360.0f) * 360.0f;
    // Rounding in the floor step could leave the wrapped value slightly outside its range, hence
    // the clamp. From c = 350 to a = 10 the raw -340 wraps to 20, so t = 0.5 gives 360; from 10 to
    // 350 the 340 becomes -20.
    d = std::clamp(d, 0.0f, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return c + d * t;
}

void CameraController::change_view(int id) {
    if (id < 0 || static_cast<std::size_t>(id) >= views.size()) return;
    currentView = views[static_cast<std::size_t>(id)];
    m_index = id;
    if (PrefStore* store = engine().find_service<PrefStore>())
        store->set_int(saved_state::kCameraView, id);
}

void CameraController::next_view() {
    if (views.empty()) return;
    // An index of -1 steps to view 0. The empty check above keeps the modulo from dividing by
    // zero.
    change_view((m_index + 1) % static_cast<int>(views.size()));
}

void CameraController::on_start() {
    if (views.empty()) return;
    const PrefStore* store = engine().find_service<PrefStore>();
    const int stored = store ? store->get_int(saved_state::kCameraView) : 0;
    // The stored index may come from a longer list of views, so one out of range falls back to the
    // first.
    m_index = stored >= 0 && static_cast<std::size_t>(stored) < views.size() ? stored : 0;
    currentView = views[static_cast<std::size_t>(m_index)];
}

void CameraController::bind_car(CarController& car) {
    m_car = &car;
    if (viewNames.empty()) return;
    views.clear();
    const std::size_t count = std::min(viewNames.size(), kMaxViews);
    for (std::size_t i = 0; i < count; ++i) {
        Transform* anchor = car.transform().find(viewNames[i]);
        if (!anchor) {
            engine().log().error("CameraController: the car has no view anchor '" + viewNames[i] +
                                 "'");
            continue;
        }
        m_offsets[views.size()] = anchor->local_position();
        views.emplace_back(&anchor->game_object());
    }
    const int keep = m_index;
    m_index = -1;
    currentView = nullptr;
    on_start();
    if (keep >= 0 && static_cast<std::size_t>(keep) < views.size()) {
        m_index = keep;
        currentView = views[static_cast<std::size_t>(keep)];
    }
    m_heading = euler_from_quat(car.transform().rotation()).y;
    m_snap = true;
    m_seen_car = false;
}

bool CameraController::is_chase(int index) const {
    return std::find(chaseViews.begin(), chaseViews.end(), index) != chaseViews.end();
}

void CameraController::on_update() {
    if (const CarSceneManager* cars = engine().find_service<CarSceneManager>()) {
        CarController* car = cars->active_car();
        if (car && car != m_car.get()) bind_car(*car);
    }
    if (const Input* input = engine().find_service<Input>();
        viewKeys && input && (input->key_down(viewKey) || input->gamepad_button_down(viewButton)))
        next_view();
}

Vec3 CameraController::pivot_of(const CarController& car) const {
    return car.transform().position() + Vec3(0.0f, chase.pivot_height, 0.0f);
}

Vec3 CameraController::keep_clear(const CarController& car, Vec3 pivot, Vec3 wanted) const {
    PhysicsWorld* world = engine().find_service<PhysicsWorld>();
    const Vec3 to = wanted - pivot;
    const float length = glm::length(to);
    // A near-zero length has no direction and would be divided by below.
    if (!world || length < 1e-4f) return wanted;
    RaycastHit hit;
    if (!world->sphere_cast(pivot, chase.probe_radius, to, length, hit, car.rigidbody()))
        return wanted;
    // With a minimum of 1.5 m, a hit at 0.8 m still puts the camera 1.5 m from the pivot.
    return pivot + to / length * std::max(chase.min_distance, hit.distance);
}

void CameraController::place_chase_anchor(CarController& car, Transform& anchor, float dt) {
    const Transform& body = car.transform();
    const Vec3 origin = body.position();
    Vec3 forward = body.forward();
    forward.y = 0.0f;
    // A nose pointing almost straight up or down has no usable yaw, so the last heading is kept.
    float heading =
        glm::length(forward) > 1e-3f ? std::atan2(forward.x, forward.z) * kRadToDeg : m_heading;
    if (const Rigidbody* rb = car.rigidbody()) {
        Vec3 travel = rb->velocity();
        travel.y = 0.0f;
        // Rolling back slower than this limit leaves the nose in charge, so a small backward roll
        // does not swing the camera to the front.
        const bool reversing = car.forward_speed() < -chase.reverse_speed;
        // Moving: the way of travel leads (a drift, a slide, a reversing car); creeping: the nose.
        if (glm::length(travel) > chase.travel_speed && (reversing || car.forward_speed() >= 0.0f))
            heading = std::atan2(travel.x, travel.z) * kRadToDeg;
    }
    // The clamp stops a long frame from overshooting: at rate 4, a step of 0.1 s covers 0.4 of the
    // difference.
    m_heading += delta_angle(m_heading, heading) * clamp01(dt * chase.turn_rate);
    const Vec3 ahead = flat_direction(m_heading);
    const Vec3 side{ahead.z, 0.0f, -ahead.x};

    // A negative index becomes a huge unsigned value, so the single comparison below rejects it
    // too.
    const std::size_t slot = static_cast<std::size_t>(m_index);
    const Vec3 offset = slot < kMaxViews ? m_offsets[slot] : Vec3(0.0f, 2.5f, -6.5f);
    // World up, not the car's: over a ramp or in a roll the camera stays level above the car.
    Vec3 wanted = origin + ahead * offset.z + side * offset.x + Vec3(0.0f, offset.y, 0.0f);
    if (PhysicsWorld* world = engine().find_service<PhysicsWorld>()) {
        RaycastHit ground;
        // The ray is only as long as the clearance, so higher places are untouched. With 1 m
        // clearance, ground 0.4 m below lifts the place by 0.6 m.
        if (world->raycast(wanted, {0.0f, -1.0f, 0.0f}, chase.ground_clearance, ground))
            wanted.y += chase.ground_clearance - ground.distance;
    }
    // Done after the lift, so that the raised place is the one tested for obstacles.
    wanted = keep_clear(car, pivot_of(car), wanted);
    const Vec3 look = origin + ahead * chase.look_ahead + Vec3(0.0f, chase.look_height, 0.0f);
    anchor.set_position_and_rotation(wanted, look_rotation(look - wanted));
}

void CameraController::on_late_update() {
    GameObject* view = currentView.get();
    if (!view) return;
    const float dt = engine().time().delta_time;
    CarController* car = m_car.get();
    const bool chasing = car && is_chase(m_index);
    // A car put back on the track (a respawn after a fall, a reset) jumps further in a frame
    // than it can drive: the camera lands on its view there, as the cast allows, instead of
    // gliding in from where it was (through whatever stands between).
    if (car) {
        const Vec3 at = car->transform().position();
        const Rigidbody* rb = car->rigidbody();
        const float reach = kTeleportMetres + 2.0f * dt * (rb ? glm::length(rb->velocity()) : 0.0f);
        if (m_seen_car && glm::distance(at, m_car_seen_at) > reach) {
            m_snap = true;
            m_carried = false;
            Vec3 forward = car->transform().forward();
            if (std::fabs(forward.x) + std::fabs(forward.z) > 1e-3f)
                m_heading = std::atan2(forward.x, forward.z) * kRadToDeg;
        }
        m_car_seen_at = at;
        m_seen_car = true;
    }
    if (chasing) place_chase_anchor(*car, view->transform(), dt);
    if (chasing) place_chase_anchor(*car, view->transform(), dt);

    Transform& me = transform();
    // Anchors on the car: the camera first moves with the car, so the easing glides between
    // views and smooths the car's turns without trailing metres behind a fast car (a hood view
    // would end up inside the cabin).
    if (car && view->transform().is_child_of(car->transform())) {
        const Vec3 at = car->transform().position();
        if (m_carried) me.set_position(me.position() + (at - m_last_car));
        m_last_car = at;
        m_carried = true;
    } else {
        m_carried = false;
    }

    float t = std::clamp(dt * transitionSpeed, 0.0f, 1.0f);
    if (m_snap) t = 1.0f; // a new car: start on its view, not gliding in from the last place
    m_snap = false;
    const Transform& anchor = view->transform();
    me.set_position(me.position() + (anchor.position() - me.position()) * t);
    const Vec3 c = me.euler_angles();
    const Vec3 a = anchor.euler_angles();
    me.set_euler_angles(
        {ease_angle(c.x, a.x, t), ease_angle(c.y, a.y, t), ease_angle(c.z, a.z, t)});
    // The lag of the easing must not carry the camera into what the anchor keeps clear of.
    if (chasing) me.set_position(keep_clear(*car, pivot_of(*car), me.position()));
}

} // namespace siren

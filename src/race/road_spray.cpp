/*
 * A ring of droplet states runs in step with the list of droplet objects, matched by index. Each
 * frame the update first lets cars near the camera launch droplets from the next slots, then ages
 * and moves the ones still flying. on_start must have sized the ring before anything is thrown.
 */
#include "race/road_spray.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/transform.h"

namespace siren {

void RoadSpray::on_start() {
    // A default Drop has an age far beyond life, so the update skips it until it is thrown.
    m_drops.assign(drops.size(), Drop{});
    for (auto& d : drops)
        if (d) d->set_active(false);
}

void RoadSpray::throw_from(GameObject& car, Vec3 eye) {
    const Transform& t = car.transform();
    const Vec3 p = t.position();
    if (glm::length(p - eye) > near) return;
    Rigidbody* body = car.get<Rigidbody>();
    if (!body) return;
    const Vec3 v = body->velocity();
    if (v.x * v.x + v.z * v.z < min_speed * min_speed) return;
    Random& r = engine().random();
    for (int i = 0; i < per_car_per_frame; ++i) {
        Drop& d = m_drops[m_next];
        GameObject* o = drops[m_next].get();
        // The ring wraps round, so when the pool is too small a droplet still in flight is taken
        // over.
        m_next = (m_next + 1) % m_drops.size();
        if (!o) continue;
        const float side = r.value() < 0.5f ? -0.8f : 0.8f;
        // The offset turns with the car, so it stays at the rear on either side.
        d.position = p + t.rotation() * Vec3{side, 0.25f, -2.3f};
        d.velocity =
            v * 0.55f + Vec3{r.range(-1.2f, 1.2f), r.range(1.5f, 3.5f), r.range(-1.0f, 1.0f)};
        d.age = 0.0f;
        o->set_active(true);
    }
}

void RoadSpray::on_update() {
    if (drops.empty() || !follow) return;
    const float dt = engine().time().delta_time;
    const Vec3 eye = follow->transform().position();
    // Throw new droplets behind the rear wheels of the fast cars near the camera.
    for (auto& car : cars)
        if (car) throw_from(*car, eye);
    if (player)
        if (auto* manager = engine().find_service<CarSceneManager>())
            if (CarController* c = manager->active_car()) throw_from(c->game_object(), eye);
    // Running after the throws puts a new droplet at its car in the same frame, not where it last
    // vanished.
    for (std::size_t i = 0; i < m_drops.size(); ++i) {
        Drop& d = m_drops[i];
        GameObject* o = drops[i].get();
        if (!o || d.age >= life) continue;
        d.age += dt;
        if (d.age >= life) {
            o->set_active(false);
            continue;
        }
        d.velocity.y -= 9.81f * dt;
        d.position += d.velocity * dt;
        o->transform().set_position(d.position);
        const float s = 1.0f + 1.5f * d.age / life; // the droplet spreads into mist as it flies
        o->transform().set_local_scale({s, s, s});
    }
}

} // namespace siren

#pragma once
// Spray off a wet road: a fixed pool of droplets thrown up behind the wheels of the cars that
// drive fast near the camera (the player's car and the traffic), each living a fraction of a
// second. Nothing is created while it runs.

#include "platform/scene/engine.h"

#include <vector>

namespace siren {

class Rigidbody;

class RoadSpray final : public Behaviour {
public:
    std::vector<Ref<GameObject>> drops; ///< the droplets (built by the scene, hidden until thrown)
    std::vector<Ref<GameObject>> cars;  ///< cars that throw spray (a Rigidbody on each root)
    bool player = true;                 ///< the player's car throws spray too
    Ref<GameObject> follow;             ///< the camera: only cars near it throw spray
    float near = 60.0f;                 ///< metres from the camera
    float min_speed = 8.0f;             ///< m/s a car needs to throw spray
    float life = 0.45f;                 ///< seconds a droplet flies
    int per_car_per_frame = 2;

    void on_start() override;
    void on_update() override;

private:
    void throw_from(GameObject& car, Vec3 eye);
    struct Drop {
        Vec3 position{0.0f};
        Vec3 velocity{0.0f};
        float age = 1e9f;
    };
    std::vector<Drop> m_drops;
    std::size_t m_next = 0;
};

} // namespace siren

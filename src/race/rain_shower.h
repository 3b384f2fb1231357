#pragma once
// Rain you can see: a fixed set of streaks falling around the camera, each put back on top when
// it reaches the ground below it. Nothing is created while it runs.

#include "platform/scene/engine.h"

#include <vector>

namespace siren {

class RainShower final : public Behaviour {
public:
    std::vector<Ref<GameObject>> drops; ///< the streaks (built by the scene)
    Ref<GameObject> follow;             ///< the camera the rain stays around
    float radius = 26.0f;               ///< metres around the camera
    float height = 18.0f;               ///< metres of rain above the ground
    float fall_speed = 16.0f;           ///< m/s
    Vec3 wind{1.5f, 0.0f, -2.0f};       ///< m/s

    void on_start() override;
    void on_update() override;
};

} // namespace siren

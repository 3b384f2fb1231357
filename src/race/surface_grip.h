#pragma once
// Surfaces with less grip: ice patches on the snow map, a wet highway. Each physics step every
// wheel of the player's car gets the tyre grip of the surface under it: `base` times the scale
// of the patch its ground contact lies in (the first that holds it), or `base` elsewhere.

#include "platform/core/math.h"
#include "platform/scene/engine.h"

#include <vector>

namespace siren {

class CarController;

struct GripPatch {
    Vec2 centre{0.0f}; ///< x, z (metres)
    float radius = 5.0f;
    float scale = 0.4f; ///< times the tyre's own grip
};

class SurfaceGrip final : public Behaviour {
public:
    std::vector<GripPatch> patches;
    float base = 1.0f;      ///< grip scale outside every patch (a wet road: below 1)
    Ref<CarController> car; ///< when empty: the scene manager's active player car

    void on_fixed_update() override;
    /// The grip scale at a point of the ground.
    float scale_at(Vec3 point) const;
    /// True when a wheel of the car stood in a patch at the last step.
    bool on_patch() const { return m_on_patch; }

private:
    Ref<CarController> m_seen;
    std::vector<float> m_own_grip; // each wheel's friction slip as the car came
    bool m_on_patch = false;
};

} // namespace siren

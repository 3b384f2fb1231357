#pragma once
// On the car: the verges beside the roads (colliders tagged kVergeTag) are rough ground. A
// wheel on one has less grip and rolls heavily, so that a corner cut over the verge costs more
// time than it saves.

#include "platform/scene/engine.h"

#include <vector>

namespace siren {

inline constexpr const char* kVergeTag = "Verge";

class VergeGrip final : public Behaviour {
public:
    float grip = 0.6f;         ///< times the tyre's own grip on the verge
    float rolling_drag = 3.5f; ///< m/s² of slowing with all four wheels on the verge

    void on_fixed_update() override;
    /// Wheels on the verge at the last step.
    int wheels_on_verge() const { return m_on_verge; }

private:
    std::vector<float> m_own_grip; // a wheel's friction slip before the verge; -1: not on it
    int m_on_verge = 0;
};

} // namespace siren

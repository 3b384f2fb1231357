#pragma once
// The race camera: behind and above the player's car.

#include "platform/scene/engine.h"

namespace siren {

/// Follows the active player car from behind and above, easing toward its place.
class ChaseCamera final : public Behaviour {
public:
    float distance = 7.5f; ///< metres behind the car
    float height = 3.0f;   ///< metres above it
    float look_ahead = 4.0f;
    float position_rate = 5.0f; ///< 1/s
    void on_late_update() override;

private:
    bool m_placed = false;
};

} // namespace siren

#pragma once

namespace siren {

/// What the driver does this frame. Out-of-range values are clamped by the car.
struct DriveInput {
    float throttle = 0.0f; ///< 0..1
    float brake = 0.0f; ///< 0..1; held at a standstill it selects reverse, where it drives backward
    float steer = 0.0f; ///< -1 (full left) .. 1 (full right)
    bool handbrake = false;
};

} // namespace siren

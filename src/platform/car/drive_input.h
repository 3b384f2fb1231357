#pragma once

namespace siren {

/// What the driver does this frame. Out-of-range values are clamped by the car.
struct DriveInput {
    float throttle = 0.0f; ///< 0..1
    float brake = 0.0f; ///< 0..1; held at a standstill it selects reverse, where it drives backward
    float steer = 0.0f; ///< -1 (full left) .. 1 (full right)
    /// The steering the driver asks for, before its travel shrinks with speed (-1..1): a key
    /// held in a fast corner asks for full lock though the wheels turn a little. 0 when the
    /// driver gives none: read `steer`. Only the body's drift look reads it.
    float steer_intent = 0.0f;
    bool handbrake = false;
};

} // namespace siren

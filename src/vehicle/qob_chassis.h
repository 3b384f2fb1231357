#pragma once
// The living look of a car's body: it yaws into the player's steering at speed (a drift look) and
// eases back to its rest orientation; the front wheel models follow the steer angle (or counter-
// turn while drifting) and all four wheel models spin with the wheels.
//
// On the car's visual body, which is a grandchild of the car's root (the root carries the
// Rigidbody). Only local rotations of the body and of the four wheel models change; nothing is
// written to the car. The car's own wheel posing must leave steering and spin to this behaviour
// (CarSettings::visual_steer and visual_spin off), or both would turn the wheels.

#include "platform/scene/engine.h"

namespace siren {

class QOBChassis final : public Behaviour {
public:
    Ref<GameObject> WheelFL;                ///< front-left wheel model
    Ref<GameObject> WheelFR;                ///< front-right wheel model
    Ref<GameObject> WheelRL;                ///< rear-left wheel model
    Ref<GameObject> WheelRR;                ///< rear-right wheel model
    Quat initialRotation = quat_identity(); ///< the body's rest local rotation, taken at start
    float speed = 0.0f;         ///< rate factor of the return to rest; grows 0.2 a frame up to 6.2
    float corrector = 1.0f;     ///< yaw-rate multiplier; above 1 while steering against the yaw
    float wheelRotation = 0.0f; ///< degrees; the spin all four wheel models share, accumulated

    void on_start() override;
    /// One frame of body and wheel motion. Skips the frame without an active player car, with
    /// fewer than four wheels or without a Rigidbody on the body's grandparent. A wheel model
    /// that reads empty (a wheel set replaced it) is found again as the first live child of that
    /// wheel's pivot; without one that wheel is left out.
    void on_update() override;
};

} // namespace siren

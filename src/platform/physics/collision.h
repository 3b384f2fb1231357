#pragma once
// What a behaviour is told when a contact begins, and what a ray query returns.

#include "platform/core/math.h"

#include <span>

namespace siren {

class Collider;
class GameObject;
class Rigidbody;

/// One point of a contact, seen from the behaviour that receives it.
struct ContactPoint {
    Vec3 point{0.0f};        ///< world position of the contact (metres)
    Vec3 normal{0.0f};       ///< unit normal pointing from the other collider toward this one
    float separation = 0.0f; ///< distance of the surfaces; negative while they overlap (metres)
    Collider* this_collider = nullptr;  ///< never null
    Collider* other_collider = nullptr; ///< never null
};

/// A solid contact that began in the last physics step, given to on_collision_enter. Every pointer
/// and the contact list are valid only during that call.
struct Collision {
    Collider* collider = nullptr;   ///< the other collider; never null
    Rigidbody* rigidbody = nullptr; ///< the other collider's rigid body, or null for a static one
    GameObject* game_object = nullptr; ///< the other collider's own scene object; never null
    /// Velocity at which the other collider approached this one, measured at the first contact
    /// point before the step resolved it (m/s): other body's point velocity minus ours.
    Vec3 relative_velocity{0.0f};
    std::span<const ContactPoint> contacts; ///< at least one point
};

/// The closest hit of a ray query.
struct RaycastHit {
    Vec3 point{0.0f};               ///< world hit position (metres)
    Vec3 normal{0.0f};              ///< unit surface normal at the hit, facing the ray
    float distance = 0.0f;          ///< from the ray origin (metres)
    Collider* collider = nullptr;   ///< the collider hit; valid until the next physics step
    Rigidbody* rigidbody = nullptr; ///< its rigid body, or null for a static collider
};

} // namespace siren

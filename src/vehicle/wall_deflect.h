#pragma once
// On the car: walls, rails and block sides turn a hit into a slide. A car that meets a solid
// side at a glancing angle keeps the speed it had along the side, loses what it had into it
// (bar a small bounce) and is turned along it, so its tyres do not scrub the speed away. A car
// stopped nose to a side (a hurdle's too) turns free when the player steers with the throttle
// held: it pivots away from the side toward the steered hand instead of pushing into it.
// Hurdles keep their own hit: a glancing one is not turned into a slide.

#include "platform/core/math.h"
#include "platform/scene/engine.h"

namespace siren {

class CarController;

struct WallDeflectSettings {
    /// Hits steeper than this (degrees between the car's path and the side) stop the car.
    float glancing_degrees = 55.0f;
    float bounce = 0.15f;        ///< share of the speed into the side given back
    float align_seconds = 0.25f; ///< a glancing hit turns the car along the side over this
    float max_turn_rate = 3.0f;  ///< rad/s
    float pinned_kmh = 12.0f;    ///< at most this fast, a car against a side is pinned
    float probe = 0.6f;          ///< m past the body's nose (and sides) a side counts as met
    float pivot_rate = 1.6f;     ///< rad/s: a pinned car turns this fast when steered
    float pivot_speed = 3.5f;    ///< m/s along the side while it pivots
};

class WallDeflect final : public Behaviour {
public:
    WallDeflectSettings settings;
    /// Half the body's length and width (m): where the probes start from.
    Vec2 half_extent{0.9f, 2.4f};

    void on_collision_enter(const Collision& collision) override;
    void on_fixed_update() override;

    /// Glancing hits turned into slides, and physics steps spent pivoting a pinned car free.
    int slides() const { return m_slides; }
    int pivot_steps() const { return m_pivot_steps; }

private:
    CarController* car();
    /// The side met by the nose probe (its horizontal normal, toward the car), if any.
    bool nose_against_side(Vec3& normal);

    Vec3 m_approach{0.0f}; ///< the body's velocity before the last physics step
    int m_slides = 0;
    int m_pivot_steps = 0;
};

} // namespace siren

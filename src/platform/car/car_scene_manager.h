#pragma once
// The car scene manager: one per engine (an EngineSystem that outlives scene changes). It knows
// the active player car, spawns cars from templates as the player's car, holds the shared list of
// wheel-set templates and carries the customisation operations.
//
// Every operation on a car logs an error and changes nothing when the car is missing (a null
// pointer or a reference that reads empty).

#include "platform/core/math.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"

#include <vector>

namespace siren {

class CarController;

class CarSceneManager final : public EngineSystem {
public:
    explicit CarSceneManager(Engine& engine) : m_engine(&engine) {}

    /// The active player car, or nullptr (none set, or it was destroyed).
    CarController* active_car() const { return m_active.get(); }
    /// Makes `car` the active player car (nullptr: none).
    void set_active_car(CarController* car) { m_active.reset(car); }

    /// Instantiates the car template at a world position and rotation (optionally under a
    /// parent), makes it the active player car, controllable, with its engine running.
    /// Returns nullptr and logs an error for an invalid template or one without a CarController
    /// on its root (the instance is destroyed then).
    CarController* spawn(const Template& car_template, Vec3 position, Quat rotation,
                         Transform* parent = nullptr);

    /// The shared wheel sets: templates of wheel models, one instance per wheel.
    const std::vector<Template>& wheel_sets() const { return m_wheel_sets; }
    void set_wheel_sets(std::vector<Template> sets) { m_wheel_sets = std::move(sets); }
    void add_wheel_set(const Template& set) { m_wheel_sets.push_back(set); }

    /// Replaces every wheel's model (the children of its visual pivot) with an instance of wheel
    /// set `index`. An index outside the list logs an error and changes nothing. The old models
    /// are destroyed at the end of the frame. Returns true when the wheels were replaced.
    bool replace_wheels(CarController* car, int index);
    /// Visual camber of the front or rear wheels in degrees (negative: tops lean inward).
    bool set_front_camber(CarController* car, float degrees);
    bool set_rear_camber(CarController* car, float degrees);
    /// Suspension distance of the front or rear wheels in metres; reached smoothly over a few
    /// steps.
    bool set_front_suspension_distance(CarController* car, float metres);
    bool set_rear_suspension_distance(CarController* car, float metres);

    bool replace_wheels(const Ref<CarController>& car, int index) {
        return replace_wheels(car.get(), index);
    }
    bool set_front_camber(const Ref<CarController>& car, float d) {
        return set_front_camber(car.get(), d);
    }
    bool set_rear_camber(const Ref<CarController>& car, float d) {
        return set_rear_camber(car.get(), d);
    }
    bool set_front_suspension_distance(const Ref<CarController>& car, float m) {
        return set_front_suspension_distance(car.get(), m);
    }
    bool set_rear_suspension_distance(const Ref<CarController>& car, float m) {
        return set_rear_suspension_distance(car.get(), m);
    }

private:
    bool check(const CarController* car, const char* operation) const;

    Engine* m_engine;
    Ref<CarController> m_active;
    std::vector<Template> m_wheel_sets;
};

} // namespace siren

#pragma once
// A traffic car: a simple body that the traffic controller drives by its velocity, with head
// and tail lights, and a box collider so that the player's car pushes it about.

#include "platform/core/color.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/engine.h"

#include <memory>
#include <vector>

namespace siren {

/// Draws the far traffic with fewer triangles. A traffic car is some 900 triangles (rounded
/// boxes and twelve-sided wheels); one 60 m or more from the camera is a few dozen pixels long,
/// where the rounding of its edges is under a pixel wide and does not show, so there its boxes
/// are plain and its wheels six-sided (about 160 triangles). The lamps stay as they are. A car
/// comes back to its full shape within `near_distance`, a few metres nearer than it went plain,
/// so that one driving along at the edge does not switch shape every frame.
class TrafficDetail final : public Behaviour {
public:
    Ref<GameObject> camera;      ///< distances are from here; empty: every car drawn in full
    float far_distance = 60.0f;  ///< metres: beyond, a car is drawn plain
    float near_distance = 55.0f; ///< metres: within, it is drawn in full again

    /// Adds `renderer`, a part of the car `car` (its root), drawn `near` close by and `far`
    /// beyond far_distance. Parts of one car are added one after another.
    void add_part(GameObject& car, MeshRenderer& renderer, std::shared_ptr<Mesh> near,
                  std::shared_ptr<Mesh> far);
    /// How many cars are drawn plain now.
    int plain_cars() const;

    void on_late_update() override;

private:
    struct Part {
        Ref<MeshRenderer> renderer;
        std::shared_ptr<Mesh> near, far;
    };
    struct Car {
        Ref<GameObject> root;
        std::size_t first = 0, end = 0; ///< its parts
        bool plain = false;
    };
    std::vector<Part> m_parts;
    std::vector<Car> m_cars;
};

/// Builds traffic car `index` (its colour and size vary with it) under `parent`; with `detail`,
/// its parts are drawn plain when far (see TrafficDetail).
GameObject& build_traffic_car(Engine& engine, Transform& parent, int index,
                              TrafficDetail* detail = nullptr);

} // namespace siren

#include "content/highway/traffic_car.h"

#include "content/scene_kit.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_builders.h"

#include <memory>

namespace siren {

namespace {

struct Shared {
    std::shared_ptr<Mesh> body = make_rounded_box({1.8f, 0.7f, 4.4f}, 0.15f, 2);
    std::shared_ptr<Mesh> cabin = make_rounded_box({1.56f, 0.55f, 2.2f}, 0.12f, 2);
    std::shared_ptr<Mesh> windows = make_rounded_box({1.6f, 0.36f, 2.24f}, 0.08f, 1);
    std::shared_ptr<Mesh> van = make_rounded_box({1.9f, 1.5f, 3.2f}, 0.12f, 2);
    std::shared_ptr<Mesh> wheel = make_cylinder(0.34f, 0.24f, 12, Axis::X);
    std::shared_ptr<Mesh> lamp = make_box({0.36f, 0.12f, 0.05f});
    std::shared_ptr<Material> glass = kit::material({0.08f, 0.10f, 0.14f, 1.0f}, 0.9f);
    std::shared_ptr<Material> tyre = kit::material({0.06f, 0.06f, 0.07f, 1.0f}, 0.1f);
    std::shared_ptr<Material> head = kit::glow({1.0f, 0.96f, 0.82f, 1.0f});
    std::shared_ptr<Material> tail = kit::glow({0.95f, 0.05f, 0.04f, 1.0f});
};

const Shared& shared() {
    static const Shared s;
    return s;
}

const Color kPaints[] = {{0.75f, 0.10f, 0.10f, 1}, {0.12f, 0.30f, 0.70f, 1},
                         {0.92f, 0.92f, 0.90f, 1}, {0.15f, 0.15f, 0.17f, 1},
                         {0.95f, 0.75f, 0.12f, 1}, {0.20f, 0.50f, 0.28f, 1},
                         {0.55f, 0.56f, 0.60f, 1}, {0.45f, 0.22f, 0.55f, 1}};

} // namespace

GameObject& build_traffic_car(Engine& e, Transform& parent, int index) {
    const Shared& s = shared();
    GameObject& root = e.create_object("TrafficCar" + std::to_string(index + 1), &parent);
    root.set_tag("Traffic");
    auto& body = root.add<Rigidbody>();
    body.set_mass(1300.0f);
    body.set_angular_drag(2.0f);
    auto& box = root.add<BoxCollider>();
    box.set_size({1.8f, 1.3f, 4.4f});
    box.set_center({0.0f, 0.65f, 0.0f});
    Transform* t = &root.transform();
    const Color paint = kPaints[static_cast<std::size_t>(index) % std::size(kPaints)];
    auto paint_material = kit::material(paint, 0.5f);
    const bool is_van = index % 7 == 3;
    kit::mesh_object(e, {.parent = t,
                         .name = "Body",
                         .mesh = s.body,
                         .material = paint_material,
                         .position = {0.0f, 0.6f, 0.0f}});
    if (is_van)
        kit::mesh_object(e, {.parent = t,
                             .name = "Box",
                             .mesh = s.van,
                             .material = paint_material,
                             .position = {0.0f, 1.45f, -0.5f}});
    else {
        kit::mesh_object(e, {.parent = t,
                             .name = "Cabin",
                             .mesh = s.cabin,
                             .material = paint_material,
                             .position = {0.0f, 1.2f, -0.2f}});
        kit::mesh_object(e, {.parent = t,
                             .name = "Glass",
                             .mesh = s.windows,
                             .material = s.glass,
                             .position = {0.0f, 1.22f, -0.2f}});
    }
    for (float x : {-0.82f, 0.82f})
        for (float z : {-1.35f, 1.35f})
            kit::mesh_object(e, {.parent = t,
                                 .name = "Wheel",
                                 .mesh = s.wheel,
                                 .material = s.tyre,
                                 .position = {x, 0.34f, z}});
    for (float x : {-0.6f, 0.6f}) {
        kit::mesh_object(e, {.parent = t,
                             .name = "HeadLight",
                             .mesh = s.lamp,
                             .material = s.head,
                             .position = {x, 0.72f, 2.21f}});
        kit::mesh_object(e, {.parent = t,
                             .name = "TailLight",
                             .mesh = s.lamp,
                             .material = s.tail,
                             .position = {x, 0.72f, -2.21f}});
    }
    return root;
}

} // namespace siren

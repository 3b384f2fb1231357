/*
 * Assembles traffic cars from simple shapes and lowers their drawing cost with distance.
 * build_traffic_car gives the root object the rigidbody and collider, hangs the visible parts
 * under it and, when given a TrafficDetail, registers the parts that have a plainer shape.
 * TrafficDetail then measures each registered car against the camera in its late update and
 * exchanges the meshes of those that have crossed a threshold. The meshes come from one shared
 * set, so an exchange hands over an existing mesh and builds nothing.
 */
#include "content/highway/traffic_car.h"

#include "content/scene_kit.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_builders.h"

#include <memory>

namespace siren {

namespace {

// Each far mesh repeats the outer size of its near twin, so a car keeps its outline when the
// shapes are exchanged. A size changed in one must be changed in the other.
struct Shared {
    std::shared_ptr<Mesh> body = make_rounded_box({1.8f, 0.7f, 4.4f}, 0.15f, 2);
    std::shared_ptr<Mesh> cabin = make_rounded_box({1.56f, 0.55f, 2.2f}, 0.12f, 2);
    std::shared_ptr<Mesh> windows = make_rounded_box({1.6f, 0.36f, 2.24f}, 0.08f, 1);
    std::shared_ptr<Mesh> van = make_rounded_box({1.9f, 1.5f, 3.2f}, 0.12f, 2);
    std::shared_ptr<Mesh> wheel = make_cylinder(0.34f, 0.24f, 12, Axis::X);
    std::shared_ptr<Mesh> lamp = make_box({0.36f, 0.12f, 0.05f});
    // The same parts drawn far away: plain boxes, six-sided wheels.
    std::shared_ptr<Mesh> far_body = make_box({1.8f, 0.7f, 4.4f});
    std::shared_ptr<Mesh> far_cabin = make_box({1.56f, 0.55f, 2.2f});
    std::shared_ptr<Mesh> far_windows = make_box({1.6f, 0.36f, 2.24f});
    std::shared_ptr<Mesh> far_van = make_box({1.9f, 1.5f, 3.2f});
    std::shared_ptr<Mesh> far_wheel = make_cylinder(0.34f, 0.24f, 6, Axis::X);
    std::shared_ptr<Material> glass = kit::material({0.08f, 0.10f, 0.14f, 1.0f}, 0.9f);
    std::shared_ptr<Material> tyre = kit::material({0.06f, 0.06f, 0.07f, 1.0f}, 0.1f);
    std::shared_ptr<Material> head = kit::glow({1.0f, 0.96f, 0.82f, 1.0f});
    std::shared_ptr<Material> tail = kit::glow({0.95f, 0.05f, 0.04f, 1.0f});
};

// Built on the first call and kept for the rest of the program, so later cars reuse the same
// meshes, glass, tyre and lamp materials.
const Shared& shared() {
    static const Shared s;
    return s;
}

const Color kPaints[] = {{0.75f, 0.10f, 0.10f, 1}, {0.12f, 0.30f, 0.70f, 1},
                         {0.92f, 0.92f, 0.90f, 1}, {0.15f, 0.15f, 0.17f, 1},
                         {0.95f, 0.75f, 0.12f, 1}, {0.20f, 0.50f, 0.28f, 1},
                         {0.55f, 0.56f, 0.60f, 1}, {0.45f, 0.22f, 0.55f, 1}};

} // namespace

void TrafficDetail::add_part(GameObject& car, MeshRenderer& renderer, std::shared_ptr<Mesh> near,
                             std::shared_ptr<Mesh> far) {
    // A root other than the last one opens a new range of parts. Mixing the parts of two cars
    // would give one car several entries, and plain_cars() would then count it more than once.
    if (m_cars.empty() || m_cars.back().root.get() != &car)
        m_cars.push_back({.root = car, .first = m_parts.size(), .end = m_parts.size()});
    m_parts.push_back({.renderer = renderer, .near = std::move(near), .far = std::move(far)});
    // The range is half open, first up to but not including end, and grows with each part of the
    // car.
    m_cars.back().end = m_parts.size();
}

int TrafficDetail::plain_cars() const {
    int n = 0;
    for (const Car& c : m_cars)
        n += c.plain ? 1 : 0;
    return n;
}

// Distances are compared as squares, which spares a root per car: the defaults of 60 and 55 m
// become 3600 and 3025.
void TrafficDetail::on_late_update() {
    const bool seen = static_cast<bool>(camera);
    const Vec3 eye = seen ? camera->transform().position() : Vec3{0.0f};
    const float far2 = far_distance * far_distance, near2 = near_distance * near_distance;
    for (Car& c : m_cars) {
        if (!c.root) continue;
        const Vec3 d = c.root->transform().position() - eye;
        const float d2 = glm::dot(d, d);
        // The limit depends on the present state. At 57 m (3249) a full car stays full, being
        // under 3600, and a plain car stays plain, being over 3025. Without a camera the result is
        // false, so plain cars go back to full.
        const bool plain = seen && (c.plain ? d2 > near2 : d2 > far2);
        if (plain == c.plain) continue;
        c.plain = plain;
        for (std::size_t i = c.first; i < c.end; ++i)
            if (MeshRenderer* r = m_parts[i].renderer.get())
                r->set_mesh(plain ? m_parts[i].far : m_parts[i].near);
    }
}

GameObject& build_traffic_car(Engine& e, Transform& parent, int index, TrafficDetail* detail) {
    const Shared& s = shared();
    GameObject& root = e.create_object("TrafficCar" + std::to_string(index + 1), &parent);
    root.set_tag("Traffic");
    auto& body = root.add<Rigidbody>();
    body.set_mass(1300.0f);
    body.set_angular_drag(2.0f);
    auto& box = root.add<BoxCollider>();
    // With the centre at half the height, the box reaches from the root's origin up to 1.3 m. The
    // origin is also where the wheels touch the road, as their centres lie one radius (0.34 m)
    // above it.
    box.set_size({1.8f, 1.3f, 4.4f});
    box.set_center({0.0f, 0.65f, 0.0f});
    Transform* t = &root.transform();
    // The eight paints repeat, so cars 0 and 8 look alike.
    const Color paint = kPaints[static_cast<std::size_t>(index) % std::size(kPaints)];
    auto paint_material = kit::material(paint, 0.5f);
    // Indices 3, 10, 17 and so on are vans. As 7 and 8 share no factor, successive vans take
    // different paints: 3, 2, 1 and onwards.
    const bool is_van = index % 7 == 3;
    // A part that has a plainer shape for far away.
    auto shaped = [&](const char* name, const std::shared_ptr<Mesh>& mesh,
                      const std::shared_ptr<Mesh>& far, const std::shared_ptr<Material>& material,
                      Vec3 position) {
        GameObject& part = kit::mesh_object(
            e,
            {.parent = t, .name = name, .mesh = mesh, .material = material, .position = position});
        if (detail)
            if (auto* r = part.get<MeshRenderer>()) detail->add_part(root, *r, mesh, far);
    };
    shaped("Body", s.body, s.far_body, paint_material, {0.0f, 0.6f, 0.0f});
    if (is_van)
        shaped("Box", s.van, s.far_van, paint_material, {0.0f, 1.45f, -0.5f});
    else {
        shaped("Cabin", s.cabin, s.far_cabin, paint_material, {0.0f, 1.2f, -0.2f});
        // The glass is 4 cm wider and longer than the cabin, so it stands 2 cm proud on each side
        // instead of lying in the same plane.
        shaped("Glass", s.windows, s.far_windows, s.glass, {0.0f, 1.22f, -0.2f});
    }
    for (float x : {-0.82f, 0.82f})
        for (float z : {-1.35f, 1.35f})
            shaped("Wheel", s.wheel, s.far_wheel, s.tyre, {x, 0.34f, z});
    // The lamps skip `shaped`, so TrafficDetail never touches their mesh. Centred at 2.21 m, they
    // reach 3.5 cm beyond the body's end at 2.2 m.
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

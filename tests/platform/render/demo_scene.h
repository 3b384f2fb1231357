/*
 * Fills an Engine with a fixed scene whose positions, sizes and colours are all computed from
 * constants, so that each build asks for the same objects. Meshes go through one helper that
 * creates the object, places it under an optional parent and attaches a renderer. build_demo_scene
 * makes only the meshes; the camera and the sun come from functions of their own, which the caller
 * has to call too.
 */
#pragma once
// A small outdoor scene for the renderer's screenshot tests and benchmarks: a ground plane, a
// ramp, a car-like body on wheels, a sphere and rows of coloured boxes (about 50 objects), a sun
// with shadows, fog and the gradient sky.

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_builders.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace siren::testkit {

// Position and rotation are relative to the parent when one is given. Mesh and material are shared
// pointers, so many objects can use the same ones; the object is returned for further changes,
// such as the crates' scale.
inline GameObject& add_mesh(Engine& engine, const char* name, std::shared_ptr<Mesh> mesh,
                            std::shared_ptr<Material> material, Vec3 position,
                            Vec3 euler = Vec3(0.0f), Transform* parent = nullptr) {
    GameObject& o = engine.create_object(name, parent);
    o.transform().set_local_position(position);
    o.transform().set_local_euler_angles(euler);
    o.add<MeshRenderer>(std::move(mesh), std::move(material));
    return o;
}

inline Camera& add_camera(Engine& engine, Vec3 position, Vec3 target, float fov = 60.0f) {
    GameObject& o = engine.create_object("Main Camera");
    o.set_tag("MainCamera");
    o.transform().set_position(position);
    // Aimed after the position is set, since the direction to the target depends on where the
    // camera stands.
    o.transform().look_at(target);
    Camera& c = o.add<Camera>();
    c.field_of_view = fov;
    return c;
}

inline Light& add_sun(Engine& engine, Vec3 euler = {38.0f, -55.0f, 0.0f}) {
    GameObject& o = engine.create_object("Sun");
    o.transform().set_euler_angles(euler);
    Light& l = o.add<Light>();
    l.color = {1.0f, 0.96f, 0.88f, 1.0f};
    l.intensity = 1.1f;
    return l;
}

/// Builds the scene and returns the number of renderers made.
inline int build_demo_scene(Engine& engine) {
    // Counts renderers, not objects: the empty Car parent is left out. The sum is 3 for ground,
    // road and ramp, 6 for the car, 1 ball and 40 crates, 50 in all.
    int count = 0;
    auto lit = [](Color c, float smooth = 0.2f) {
        auto m = Material::create(ShaderKind::Lit, c);
        m->set_smoothness(smooth);
        return m;
    };
    add_mesh(engine, "Ground", make_plane({400.0f, 400.0f}, 8),
             lit({0.46f, 0.55f, 0.38f, 1.0f}, 0.0f), {0.0f, 0.0f, 0.0f});
    ++count;
    // Boxes are centred on their origin, so half the 0.05 thickness as height puts the underside
    // at y = 0 and the top just above the ground plane, clear of it in depth.
    add_mesh(engine, "Road", make_box({8.0f, 0.05f, 300.0f}),
             lit({0.30f, 0.30f, 0.32f, 1.0f}, 0.1f), {0.0f, 0.025f, 100.0f});
    ++count;
    add_mesh(engine, "Ramp", make_wedge({6.0f, 2.0f, 8.0f}), lit({0.85f, 0.55f, 0.20f, 1.0f}),
             {0.0f, 1.0f, 22.0f});
    ++count;

    // A car: a rounded body, a cabin and four wheels.
    GameObject& car = engine.create_object("Car");
    // Body, cabin and wheels are children with local positions, so this position and the 25 degree
    // yaw carry the whole car.
    car.transform().set_position({-1.5f, 0.0f, 6.0f});
    car.transform().set_euler_angles({0.0f, 25.0f, 0.0f});
    auto paint = lit({0.10f, 0.18f, 0.65f, 1.0f}, 0.7f);
    add_mesh(engine, "Body", make_rounded_box({1.9f, 0.7f, 4.2f}, 0.25f, 3), paint,
             {0.0f, 0.75f, 0.0f}, Vec3(0.0f), &car.transform());
    add_mesh(engine, "Cabin", make_rounded_box({1.6f, 0.6f, 2.0f}, 0.2f, 3),
             lit({0.9f, 0.9f, 0.92f, 1.0f}), {0.0f, 1.35f, -0.3f}, Vec3(0.0f), &car.transform());
    auto tyre = lit({0.08f, 0.08f, 0.08f, 1.0f}, 0.1f);
    // The cylinder's axis runs across the car, so the wheels need no rotation. Their centre height
    // equals the radius, 0.38, which puts their lowest point at the car's y = 0.
    auto wheel = make_cylinder(0.38f, 0.3f, 20, Axis::X);
    for (float x : {-0.95f, 0.95f})
        for (float z : {-1.35f, 1.35f}) {
            add_mesh(engine, "Wheel", wheel, tyre, {x, 0.38f, z}, Vec3(0.0f), &car.transform());
            ++count;
        }
    // Body and cabin; the wheels were counted in the loop.
    count += 2;
    add_mesh(engine, "Ball", make_sphere(1.0f, 24, 12), lit({0.9f, 0.2f, 0.2f, 1.0f}, 0.8f),
             {4.5f, 1.0f, 9.0f});
    ++count;

    // Rows of boxes along the road.
    const Color palette[5] = {{0.85f, 0.25f, 0.2f, 1.0f},
                              {0.95f, 0.8f, 0.2f, 1.0f},
                              {0.25f, 0.65f, 0.3f, 1.0f},
                              {0.3f, 0.5f, 0.85f, 1.0f},
                              {0.85f, 0.85f, 0.85f, 1.0f}};
    std::shared_ptr<Material> materials[5];
    for (int i = 0; i < 5; ++i)
        materials[i] = lit(palette[i]);
    auto box = make_box({1.0f, 1.0f, 1.0f});
    // Even crates stand left and odd ones right, each pair sharing a z. For i = 3: side 1, z = 4 +
    // 1 * 6 = 10, h = 1 + (21 % 5) * 0.6 = 1.6, x = 7 and yaw 51 % 45 = 6. Height and colour both
    // follow from i % 5, so each colour has one height.
    for (int i = 0; i < 40; ++i) {
        const float side = (i % 2 == 0) ? -1.0f : 1.0f;
        const float z = 4.0f + static_cast<float>(i / 2) * 6.0f;
        const float h = 1.0f + static_cast<float>((i * 7) % 5) * 0.6f;
        GameObject& o = add_mesh(engine, "Crate", box, materials[i % 5],
                                 {side * (7.0f + static_cast<float>(i % 3)), h * 0.5f, z},
                                 {0.0f, static_cast<float>(i * 17 % 45), 0.0f});
        // The shared unit box is stretched to height h; its centre was placed at h / 2, so it
        // stands on the ground.
        o.transform().set_local_scale({1.5f, h, 1.5f});
        ++count;
    }
    return count;
}

} // namespace siren::testkit

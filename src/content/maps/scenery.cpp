/*
 * Sorts scenery geometry into square map patches, then turns each patch that yields a mesh into
 * one object, all sharing a single material.
 */
#include "content/maps/scenery.h"

#include "content/scene_kit.h"
#include "platform/physics/box_collider.h"

#include <cmath>

namespace siren::roam {

// Floor keeps negative coordinates apart: with 160 m patches x = -10 falls in patch -1, where
// truncation would put it in patch 0. A patch's batch is created on first use.
MeshBatch& Scenery::at(float x, float z) {
    return m_batches[{static_cast<int>(std::floor(x / m_patch)),
                      static_cast<int>(std::floor(z / m_patch))}];
}

void Scenery::collider(Engine& e, Transform& parent, Vec3 centre, Vec3 size, float yaw) {
    GameObject& o = e.create_object("Solid", &parent);
    o.transform().set_local_position(centre);
    o.transform().set_local_euler_angles({0.0f, yaw, 0.0f});
    o.add<BoxCollider>().set_size(size);
}

void Scenery::build(Engine& e, Transform& parent, float smoothness) {
    auto material = kit::material(Color::white(), smoothness);
    for (auto& [key, batch] : m_batches)
        if (auto mesh = batch.build())
            kit::mesh_object(
                e, {.parent = &parent, .name = "Scenery", .mesh = mesh, .material = material});
}

} // namespace siren::roam

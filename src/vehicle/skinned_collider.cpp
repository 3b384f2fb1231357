/*
 * Bakes the skinned model's pose once, at start, and hands it to a MeshCollider on the same
 * object; nothing here bakes again, so the collision shape keeps that pose.
 */
#include "vehicle/skinned_collider.h"

#include "platform/physics/collision_mesh.h"
#include "platform/physics/mesh_collider.h"
#include "platform/render/mesh.h"
#include "platform/render/skinned_mesh_renderer.h"

namespace siren {

void skinnedCollider::on_start() {
    bakedMesh = Mesh::create("BakedCollider");
    skinnedMeshRenderer = game_object().get<SkinnedMeshRenderer>();
    SkinnedMeshRenderer* skin = skinnedMeshRenderer.get();
    if (skin) skin->bake_mesh(*bakedMesh);
    game_object().add<MeshCollider>();
    MeshCollider* first = game_object().get<MeshCollider>();
    // Without a skin the collider is still added, but gets no shape here.
    if (skin && first) {
        m_collision = std::make_shared<CollisionMesh>();
        if (!m_collision->set(bakedMesh->positions(), bakedMesh->indices()))
            engine().log().error("skinnedCollider on '" + game_object().name() +
                                 "': the baked pose is not a usable mesh");
        first->set_shared_mesh(m_collision);
    }
    // Comes last, since the bake above needs the renderer.
    if (invisibleCollider && skin) engine().destroy(*skin);
}

} // namespace siren

#pragma once
// A collider from a bone-deformed prop (a bent pipe, a flag): at start the skinned mesh's pose is
// frozen into a static collision mesh, and by default the drawn mesh is removed so that only the
// invisible collider stays. The collider keeps the start pose whatever the bones do later.

#include "platform/scene/engine.h"

#include <memory>

namespace siren {

class CollisionMesh;
class Mesh;
class SkinnedMeshRenderer;

class skinnedCollider final : public Behaviour {
public:
    bool invisibleCollider = true;   ///< remove the drawn mesh once baked
    std::shared_ptr<Mesh> bakedMesh; ///< the frozen pose, made at start
    Ref<SkinnedMeshRenderer>
        skinnedMeshRenderer; ///< the renderer on the same object, found at start

    /// Bakes the pose, adds a MeshCollider to the object and gives the object's first mesh
    /// collider (one that was there before wins) the baked triangles. Without a skinned mesh
    /// renderer on the object nothing is baked and no collider gets a shape.
    void on_start() override;

private:
    std::shared_ptr<CollisionMesh> m_collision; // the baked triangles, shared with the collider
};

} // namespace siren

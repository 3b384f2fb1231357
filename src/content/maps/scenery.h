#pragma once
// Scenery scattered over a map: trees, rocks, cacti... merged into one mesh per patch of the
// map (so that far patches are culled whole), each piece with a static collider to hit.

#include "content/maps/mesh_batch.h"
#include "platform/scene/engine.h"

#include <functional>
#include <map>
#include <utility>

namespace siren::roam {

class Scenery {
public:
    /// `patch` metres per side of a patch.
    explicit Scenery(float patch = 160.0f) : m_patch(patch) {}
    /// The batch of the patch that holds (x, z).
    MeshBatch& at(float x, float z);
    /// A static box collider (a trunk, a rock, a building), under `parent`.
    static void collider(Engine& engine, Transform& parent, Vec3 centre, Vec3 size,
                         float yaw = 0.0f);
    /// Builds every patch's mesh under `parent`.
    void build(Engine& engine, Transform& parent, float smoothness = 0.15f);

private:
    float m_patch;
    std::map<std::pair<int, int>, MeshBatch> m_batches;
};

} // namespace siren::roam

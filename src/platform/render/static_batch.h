#pragma once
// Static batching: on the root of static geometry (a level's track), merges the meshes of the
// mesh renderers below it that are marked static (MeshRenderer::set_static_batching) into a
// few meshes, one per look (the material's shader, colours, smoothness, blend mode and
// texture, and the shadow flags) and per cell of a horizontal grid, so frustum culling keeps
// working on long levels. Each software-rasterised draw costs about as much as a small
// mesh's pixels, so a level of a hundred boxes becomes a handful of draws.
//
// The merge happens once, at the start step (before the first frame the root is active in, so
// everything built below it is there):
// the merged meshes go on new children of the root ("StaticBatch"), in the root's space, and
// the merged renderers are disabled. Colliders and other components are left alone. Renderers
// below an inactive object, disabled ones and transparent ones are not merged.

#include "platform/scene/component.h"

namespace siren {

struct StaticBatchSettings {
    float cell_size = 40.0f; ///< metres per grid cell along X and Z
};

class StaticBatch final : public Behaviour {
public:
    StaticBatch() = default;
    explicit StaticBatch(StaticBatchSettings settings) : m_settings(settings) {}

    /// Renderers merged by the start step.
    int merged_renderers() const { return m_merged; }
    /// Meshes made by the start step.
    int batches() const { return m_batches; }

    void on_start() override;

private:
    StaticBatchSettings m_settings;
    int m_merged = 0;
    int m_batches = 0;
};

} // namespace siren

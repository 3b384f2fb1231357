#pragma once
// What every drawn component has: a material, shadow flags, a sorting order and its place in
// the render system's list of renderers (kept while the component is active and enabled).
//
// Shared and own materials: a renderer draws `shared_material()`, which may be held by many
// renderers. The first call to `material()` replaces it by a copy that belongs to this renderer
// alone, so changing that copy changes this object only; from then on shared_material() returns
// the copy too. `set_shared_material()` goes back to drawing a shared material.

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/scene/component.h"

#include <memory>

namespace siren {

class RenderSystem;

class Renderer : public Component {
public:
    /// The material drawn (possibly shared with other renderers); may be null, which draws the
    /// render system's default material for the kind of renderer.
    const std::shared_ptr<Material>& shared_material() const { return m_material; }
    void set_shared_material(std::shared_ptr<Material> material);
    /// This renderer's own material: made on first use as a copy of the shared material (or of
    /// a default one when there is none) and drawn by this renderer alone from then on.
    const std::shared_ptr<Material>& material();
    /// True once material() has made this renderer's own copy.
    bool has_own_material() const { return m_own_material; }

    bool cast_shadows() const { return m_cast_shadows; }
    void set_cast_shadows(bool on) { m_cast_shadows = on; }
    bool receive_shadows() const { return m_receive_shadows; }
    void set_receive_shadows(bool on) { m_receive_shadows = on; }
    /// Among transparent objects, a higher order draws later (on top); ties go by distance.
    int sorting_order() const { return m_sorting_order; }
    void set_sorting_order(int order) { m_sorting_order = order; }

    /// True when the last rendered frame drew this renderer in at least one camera's view.
    bool is_visible() const { return m_visible; }
    /// World-space box of what was drawn in the last frame (empty before the first frame).
    const Aabb& world_bounds() const { return m_world_bounds; }

    void on_enable() final;
    void on_disable() final;

protected:
    /// What to draw this frame: a mesh in the object's local space, or nullptr for nothing.
    /// Called once per frame by the render system, before culling.
    virtual const Mesh* prepare_mesh() = 0;
    /// The material used when none is set, and the one material() copies in that case.
    virtual std::shared_ptr<Material> make_default_material() const;
    /// A tint multiplied with the material colour (sprite colours).
    virtual Color tint() const { return Color::white(); }
    /// Both sides of each triangle are drawn (sprites).
    virtual bool double_sided() const { return false; }
    /// A texture drawn instead of the material's (the sprite's picture); nullptr: none.
    virtual const Texture* texture_override() const { return nullptr; }

private:
    friend class RenderSystem;
    std::shared_ptr<Material> m_material;
    bool m_own_material = false;
    bool m_cast_shadows = true;
    bool m_receive_shadows = true;
    bool m_visible = false;
    bool m_warned = false;
    int m_sorting_order = 0;
    int m_registry_index = -1;
    Aabb m_world_bounds;
    // What was drawn last frame and for how many frames in a row it has not changed.
    const Mesh* m_last_mesh = nullptr;
    std::uint64_t m_last_revision = 0;
    Mat4 m_last_model{0.0f};
    int m_still_frames = 0;
};

} // namespace siren

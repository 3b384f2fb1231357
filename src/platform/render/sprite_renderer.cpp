/*
 * Keeps one quad mesh that shows the current sprite and rebuilds it lazily. The setters just store
 * values; prepare_mesh compares them with the m_built_ fields and calls rebuild_quad on a
 * difference, which then records what it used. Colour is not compared, since it reaches the draw
 * through tint() and not through the vertices.
 */
#include "platform/render/sprite_renderer.h"

namespace siren {

SpriteRenderer::SpriteRenderer() : m_quad(Mesh::create("SpriteQuad")) {
    set_cast_shadows(false);
    set_receive_shadows(false);
}

SpriteRenderer::SpriteRenderer(std::shared_ptr<Sprite> sprite) : SpriteRenderer() {
    m_sprite = std::move(sprite);
}

std::shared_ptr<Material> SpriteRenderer::make_default_material() const {
    return Material::create(ShaderKind::Sprite, Color::white(), "Sprite");
}

const Mesh* SpriteRenderer::prepare_mesh() {
    if (!m_sprite) return nullptr;
    // The texture's revision counts because set_pixels can change its size, which alters the
    // texture coordinates of an otherwise unchanged sprite.
    if (m_built_sprite != m_sprite.get() ||
        m_built_texture_revision != m_sprite->texture()->revision() || m_built_flip_x != m_flip_x ||
        m_built_flip_y != m_flip_y)
        rebuild_quad();
    return m_quad.get();
}

void SpriteRenderer::rebuild_quad() {
    const Sprite& s = *m_sprite;
    const Vec2 size = s.world_size();
    // Puts the pivot at the object's origin: a 2 by 1 sprite with pivot (0.5, 0) spans x from -1
    // to 1 and y from 0 to 1.
    const Vec2 lo = -s.pivot() * size;
    const Vec2 hi = lo + size;
    const Vec3 positions[4] = {
        {lo.x, lo.y, 0.0f}, {lo.x, hi.y, 0.0f}, {hi.x, hi.y, 0.0f}, {hi.x, lo.y, 0.0f}};
    const Vec3 n{0.0f, 0.0f, -1.0f};
    const Vec3 normals[4] = {n, n, n, n};
    // Mesh texture coordinates count v from the bottom, as the sprite rectangle does.
    const float w = static_cast<float>(s.texture()->width());
    const float h = static_cast<float>(s.texture()->height());
    const TextureRect r = s.rect();
    float u0 = r.x / w, u1 = (r.x + r.width) / w, v0 = r.y / h, v1 = (r.y + r.height) / h;
    // Flipping swaps texture coordinates and leaves the corners alone, so the quad stays in place
    // around its pivot and keeps its winding.
    if (m_flip_x) std::swap(u0, u1);
    if (m_flip_y) std::swap(v0, v1);
    const Vec2 uvs[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    // Clockwise as seen from -Z: bottom-left, top-left, top-right, bottom-right.
    static constexpr std::uint32_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    m_quad->set_positions(positions);
    m_quad->set_normals(normals);
    m_quad->set_uvs(uvs);
    m_quad->set_indices(kIndices);
    m_built_sprite = m_sprite.get();
    m_built_texture_revision = s.texture()->revision();
    m_built_flip_x = m_flip_x;
    m_built_flip_y = m_flip_y;
}

} // namespace siren

#pragma once
// Draws a sprite as a flat quad in its object's local XY plane, facing -Z (toward a camera that
// looks along +Z), sized by the sprite's pixels per unit and placed by its pivot. Sprites are
// unlit, alpha blended, visible from both sides and cast no shadows by default.

#include "platform/render/renderer.h"
#include "platform/render/sprite.h"

#include <memory>

namespace siren {

class SpriteRenderer final : public Renderer {
public:
    SpriteRenderer();
    explicit SpriteRenderer(std::shared_ptr<Sprite> sprite);

    /// The sprite drawn; nullptr draws nothing.
    const std::shared_ptr<Sprite>& sprite() const { return m_sprite; }
    void set_sprite(std::shared_ptr<Sprite> sprite) { m_sprite = std::move(sprite); }
    /// Multiplied with the material colour and the texture.
    Color color() const { return m_color; }
    void set_color(Color color) { m_color = color; }
    bool flip_x() const { return m_flip_x; }
    void set_flip_x(bool on) { m_flip_x = on; }
    bool flip_y() const { return m_flip_y; }
    void set_flip_y(bool on) { m_flip_y = on; }

    /// The quad as last built (local space); empty before the first frame drew the sprite.
    const Mesh& quad() const { return *m_quad; }

protected:
    const Mesh* prepare_mesh() override;
    std::shared_ptr<Material> make_default_material() const override;
    Color tint() const override { return m_color; }
    bool double_sided() const override { return true; }
    const Texture* texture_override() const override {
        return m_sprite ? m_sprite->texture().get() : nullptr;
    }

private:
    friend class RenderSystem;
    void rebuild_quad();

    std::shared_ptr<Sprite> m_sprite;
    Color m_color = Color::white();
    bool m_flip_x = false;
    bool m_flip_y = false;
    // What the quad was built from; rebuilt when any of it changes.
    const Sprite* m_built_sprite = nullptr;
    std::uint64_t m_built_texture_revision = 0;
    bool m_built_flip_x = false;
    bool m_built_flip_y = false;
    std::shared_ptr<Mesh> m_quad;
};

} // namespace siren

#pragma once
// A material: which shading to use, how it blends, an optional texture and colour properties
// by name. Two names are understood by every shader: "_BaseColor" (the main colour, multiplied
// with the texture and the mesh colours) and "_EmissionColor" (added light, not shaded). Other
// names are kept and read back but drawn by nothing.
//
// Materials are shared: every renderer holding the same std::shared_ptr<Material> shows a change
// at once. Renderer::material() makes a per-object copy (see renderer.h).

#include "platform/core/color.h"
#include "platform/render/texture.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace siren {

enum class ShaderKind {
    Lit,    ///< directional light, ambient, shadows, fog
    Unlit,  ///< colour and texture as they are, with fog
    Sprite, ///< unlit, alpha blended, both sides (sprite renderers)
};

enum class BlendMode {
    Opaque,      ///< drawn front to back, writes depth, casts shadows
    Transparent, ///< alpha blended, drawn back to front after the opaque objects
    Additive,    ///< added to what is behind, drawn with the transparent objects
};

class Material {
public:
    static constexpr std::string_view kBaseColor = "_BaseColor";
    static constexpr std::string_view kEmissionColor = "_EmissionColor";

    explicit Material(ShaderKind kind = ShaderKind::Lit, Color base = Color::white());
    static std::shared_ptr<Material> create(ShaderKind kind = ShaderKind::Lit,
                                            Color base = Color::white(), std::string name = {});

    /// Sets the colour property `name` (created when new; setting a known one allocates nothing).
    void set_color(std::string_view name, Color color);
    /// The colour property `name`, or (0, 0, 0, 0) when the material has none of that name.
    Color get_color(std::string_view name) const;
    bool has_color(std::string_view name) const;

    /// The main colour ("_BaseColor").
    Color color() const { return m_base; }
    void set_color(Color color) { m_base = color; }
    /// "_EmissionColor"; black by default.
    Color emission_color() const { return m_emission; }

    ShaderKind shader() const { return m_shader; }
    void set_shader(ShaderKind kind) { m_shader = kind; }
    BlendMode blend_mode() const { return m_blend; }
    void set_blend_mode(BlendMode mode) { m_blend = mode; }
    /// True when drawn in the transparent pass (sprites, Transparent and Additive).
    bool is_transparent() const {
        return m_blend != BlendMode::Opaque || m_shader == ShaderKind::Sprite;
    }

    /// A transparent material drawn as one surface: its objects lay down their depth before the
    /// transparent pass, so only their nearest faces show (a ghost's body, not its wheels
    /// through it). Off by default.
    bool depth_first() const { return m_depth_first; }
    void set_depth_first(bool on) { m_depth_first = on; }

    /// Multiplied with the main colour; nullptr draws as white.
    const std::shared_ptr<Texture>& texture() const { return m_texture; }
    void set_texture(std::shared_ptr<Texture> texture) { m_texture = std::move(texture); }

    /// Highlight sharpness of lit materials, 0 (matte) to 1 (glossy); clamped.
    float smoothness() const { return m_smoothness; }
    void set_smoothness(float s);

    const std::string& name() const { return m_name; }
    void set_name(std::string name) { m_name = std::move(name); }

private:
    struct Property {
        std::string name;
        Color color;
    };

    ShaderKind m_shader;
    BlendMode m_blend = BlendMode::Opaque;
    bool m_depth_first = false;
    Color m_base;
    Color m_emission = Color::black();
    std::vector<Property> m_extra;
    std::shared_ptr<Texture> m_texture;
    float m_smoothness = 0.2f;
    std::string m_name;
};

} // namespace siren

/*
 * Resolves colour properties by name: the two built-in names go straight to their own members, and
 * other names go to a list searched in order. A name joins that list only after the search fails,
 * so it stays free of duplicates.
 */
#include "platform/render/material.h"

namespace siren {

Material::Material(ShaderKind kind, Color base) : m_shader(kind), m_base(base) {
    // A later set_shader(Sprite) leaves m_blend as it was; is_transparent() tests the kind too.
    if (kind == ShaderKind::Sprite) m_blend = BlendMode::Transparent;
}

std::shared_ptr<Material> Material::create(ShaderKind kind, Color base, std::string name) {
    auto m = std::make_shared<Material>(kind, base);
    m->m_name = std::move(name);
    return m;
}

void Material::set_color(std::string_view name, Color color) {
    if (name == kBaseColor) {
        m_base = color;
        return;
    }
    if (name == kEmissionColor) {
        m_emission = color;
        return;
    }
    for (Property& p : m_extra)
        if (p.name == name) {
            p.color = color;
            return;
        }
    m_extra.push_back({std::string(name), color});
}

Color Material::get_color(std::string_view name) const {
    if (name == kBaseColor) return m_base;
    if (name == kEmissionColor) return m_emission;
    for (const Property& p : m_extra)
        if (p.name == name) return p.color;
    return Color::clear();
}

bool Material::has_color(std::string_view name) const {
    if (name == kBaseColor || name == kEmissionColor) return true;
    for (const Property& p : m_extra)
        if (p.name == name) return true;
    return false;
}

void Material::set_smoothness(float s) {
    // NaN fails the first comparison and becomes 0; 1.7 becomes 1.
    m_smoothness = s > 0.0f ? (s < 1.0f ? s : 1.0f) : 0.0f;
}

} // namespace siren

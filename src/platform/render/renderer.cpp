/*
 * Switches a renderer between a shared material and a private copy, tracked by one flag, and joins
 * or leaves the render system's list as the component is enabled or disabled.
 */
#include "platform/render/renderer.h"

#include "platform/render/render_system.h"
#include "platform/scene/engine.h"

namespace siren {

void Renderer::set_shared_material(std::shared_ptr<Material> material) {
    m_material = std::move(material);
    // Makes the next material() call copy again, so it never hands out the material passed in
    // here.
    m_own_material = false;
}

const std::shared_ptr<Material>& Renderer::material() {
    if (!m_own_material) {
        auto copy = m_material ? std::make_shared<Material>(*m_material) : make_default_material();
        copy->set_name(copy->name() + " (Instance)");
        m_material = std::move(copy);
        m_own_material = true;
    }
    return m_material;
}

std::shared_ptr<Material> Renderer::make_default_material() const {
    return Material::create(ShaderKind::Lit, Color::white(), "Default");
}

void Renderer::on_enable() {
    // Optional: an engine without a renderer (logic and physics tests) draws nothing.
    if (RenderSystem* rs = engine().find_service<RenderSystem>()) rs->add_renderer(*this);
}

void Renderer::on_disable() {
    if (RenderSystem* rs = engine().find_service<RenderSystem>()) rs->remove_renderer(*this);
    // Reset here because a renderer off the list would otherwise keep its last frame's answer.
    m_visible = false;
}

} // namespace siren

#include "platform/render/light.h"

#include "platform/render/render_system.h"
#include "platform/scene/engine.h"

namespace siren {

void Light::on_enable() {
    // Optional: an engine without a renderer (logic and physics tests) lights nothing.
    if (RenderSystem* rs = engine().find_service<RenderSystem>()) rs->add_light(*this);
}

void Light::on_disable() {
    if (RenderSystem* rs = engine().find_service<RenderSystem>()) rs->remove_light(*this);
}

} // namespace siren

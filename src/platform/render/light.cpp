#include "platform/render/light.h"

#include "platform/render/render_system.h"
#include "platform/scene/engine.h"

namespace siren {

void Light::on_enable() {
    if (RenderSystem* rs = engine().system<RenderSystem>()) rs->add_light(*this);
}

void Light::on_disable() {
    if (RenderSystem* rs = engine().system<RenderSystem>()) rs->remove_light(*this);
}

} // namespace siren

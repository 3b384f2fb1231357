#pragma once
// A directional light (the sun): it shines along its object's forward axis (+Z). The render
// system lights the scene with the active, enabled light of highest intensity; others are
// ignored.

#include "platform/core/color.h"
#include "platform/scene/component.h"

namespace siren {

class Light final : public Component {
public:
    Color color = Color::white();
    float intensity = 1.0f;        ///< multiplies the colour; 0 or less lights nothing
    bool shadows = true;           ///< casts a shadow map (when the quality level has one)
    float shadow_strength = 0.85f; ///< 0 (no darkening) to 1 (fully dark shadows)

    void on_enable() override;
    void on_disable() override;

private:
    friend class RenderSystem;
    int m_registry_index = -1;
};

} // namespace siren

/*
 * Turns game time into a triangle wave and writes the blend of two colours to the object's
 * material.
 */
#include "vehicle/color_change.h"

#include "platform/render/material.h"
#include "platform/render/renderer.h"

#include <cmath>

namespace siren {

void colorChange::changeColor() {
    if (!m_renderer) m_renderer = game_object().get<Renderer>();
    Renderer* renderer = m_renderer.get();
    if (!renderer) return;
    double phase = std::fmod(engine().time().time, 2.0);
    // fmod keeps the sign of its input, so -0.5 becomes 1.5 here.
    if (phase < 0.0) phase += 2.0;
    // Phases 0.5 and 1.5 both give 0.5, once rising and once falling.
    const float p = static_cast<float>(1.0 - std::fabs(phase - 1.0));
    const auto pulse = [&] {
        return Color{
            color01.r + (color02.r - color01.r) * p, color01.g + (color02.g - color01.g) * p,
            color01.b + (color02.b - color01.b) * p, color01.a + (color02.a - color01.a) * p};
    };
    Material& material = *renderer->material();
    material.set_color(pulse());
    material.set_color(Material::kEmissionColor, pulse());
}

} // namespace siren

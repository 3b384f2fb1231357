/*
 * Works out how many pixels one canvas unit covers, and enters or removes the canvas in the
 * engine's UiSystem as it is enabled or disabled. Unusable sizes fall back to a scale of 1.
 */
#include "platform/ui/canvas.h"

#include "platform/scene/engine.h"
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace siren::ui {

float Canvas::scale_for(Vec2 screen) const {
    if (scale_mode == CanvasScaleMode::ConstantPixelSize)
        return constant_scale > 0.0f ? constant_scale : 1.0f;
    if (!(reference_resolution.x > 0.0f && reference_resolution.y > 0.0f) ||
        !(screen.x > 0.0f && screen.y > 0.0f))
        return 1.0f;
    if (scale_mode == CanvasScaleMode::Expand)
        return std::min(screen.x / reference_resolution.x, screen.y / reference_resolution.y);
    const float m = std::clamp(match_width_or_height, 0.0f, 1.0f);
    const float log_w = std::log2(screen.x / reference_resolution.x);
    const float log_h = std::log2(screen.y / reference_resolution.y);
    // Blending logarithms makes doubling and halving cancel out. With reference 1280x720, screen
    // 2560x720 and a match of 0.5, the logs are 1 and 0, giving 2^0.5, about 1.41; Expand would
    // give 1.
    return std::exp2(lerp(log_w, log_h, m));
}

void Canvas::on_enable() {
    // Optional: an engine without a UI system (logic tests) lays out and draws no canvas.
    if (UiSystem* ui = engine().find_service<UiSystem>()) {
        ui->register_canvas(*this);
    } else {
        engine().log().error("ui: canvas '" + game_object().name() +
                             "' needs the engine's UiSystem; it shows nothing");
    }
}

void Canvas::on_disable() {
    if (UiSystem* ui = engine().find_service<UiSystem>()) ui->unregister_canvas(*this);
}

} // namespace siren::ui

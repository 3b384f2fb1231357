/*
 * Replays a pop and fade at each enable: scale eases from 1.6 to 1 while alpha falls from 1 to 0.
 */
#include "race/countdown_label.h"

#include "platform/ui/text.h"

#include <algorithm>

namespace siren {

void CountdownLabel::on_enable() {
    m_age = 0.0f;
    m_shown = false;
    // Applies the opening look at once, replacing the faded one left by an earlier run.
    on_update();
}

void CountdownLabel::on_update() {
    if (!m_shown && has_started()) {
        m_shown = true;
        on_shown.invoke();
    }
    auto* text = game_object().get<ui::Text>();
    if (!text) return;
    const float t = std::min(1.0f, m_age / seconds);
    // Halfway, t = 0.5 gives alpha 0.75 and scale 1.15.
    text->color.a = 1.0f - t * t;
    const float scale = 1.0f + 0.6f * (1.0f - t) * (1.0f - t);
    transform().set_local_scale({scale, scale, 1.0f});
    m_age += engine().time().delta_time;
}

} // namespace siren

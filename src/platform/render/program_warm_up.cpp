/*
 * Gives the render system a time budget for building shader programs on each update inside a
 * window of game time.
 */
#include "platform/render/program_warm_up.h"

#include "platform/render/render_system.h"

namespace siren {

void ProgramWarmUp::on_start() {
    m_started = engine().time().time;
}

void ProgramWarmUp::on_update() {
    RenderSystem* rs = engine().find_service<RenderSystem>();
    if (!rs || (only_when_idle && !rs->idle())) return;
    const double since = engine().time().time - m_started;
    // Both limits count from on_start: with 2 and 5 it runs from 2 up to 5 seconds, not for 5
    // seconds after the delay.
    if (since < static_cast<double>(after_seconds) ||
        (for_seconds > 0.0f && since >= static_cast<double>(for_seconds)))
        return;
    rs->warm_up_programs(microseconds);
}

} // namespace siren

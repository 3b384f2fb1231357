/*
 * Shows the ended run's stars and time on the widgets that are wired, reading them from an
 * EndLevelScript on a parent.
 */
#include "race/end_screen_results.h"

#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "race/end_level_script.h"

#include <cstdio>

namespace siren {

void EndScreenResults::on_enable() {
    auto* els = game_object().get_in_parent<EndLevelScript>();
    if (!els) return;
    const int n = els->stars_earned();
    for (int i = 0; i < 3; ++i)
        if (stars[i])
            stars[i]->color =
                i < n ? Color{1.0f, 0.8f, 0.16f, 1.0f} : Color{0.25f, 0.27f, 0.33f, 1.0f};
    if (reward) reward->set_active(!els->replaying);
    if (time) {
        char buf[32];
        // end_level sets isEnded before it activates the screen, so race_time() gives the frozen
        // finish time here.
        std::snprintf(buf, sizeof buf, "%.2f s", static_cast<double>(els->race_time()));
        time->set_text(buf);
    }
}

} // namespace siren

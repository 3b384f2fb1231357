/*
 * Shows or hides the number by alpha alone; with no EndLevelScript above, it stays hidden.
 */
#include "race/end_count_display.h"

#include "platform/ui/text.h"
#include "race/end_level_script.h"

namespace siren {

void EndCountDisplay::on_late_update() {
    auto* els = game_object().get_in_parent<EndLevelScript>();
    if (text) text->color.a = els && els->isCounting ? 1.0f : 0.0f;
}

} // namespace siren

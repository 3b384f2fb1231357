#include "race/respawn_key.h"

#include "platform/core/assert.h"
#include "platform/input/input.h"
#include "race/end_level_script.h"
#include "race/rewarded_ads.h"

namespace siren {

void RespawnKey::check_wiring() const {
    SIREN_ASSERT(rewarded, "RespawnKey: rewarded is not set");
}

void RespawnKey::on_update() {
    const Input& input = engine().service<Input>();
    if (!input.key_down(settings.key) && !input.gamepad_button_down(settings.button)) return;
    // Not before the countdown has handed over the controls, nor after the finish or over a
    // pause (time stands still).
    if (drivingControls && !drivingControls->active_in_hierarchy()) return;
    if (engine().time_scale() == 0.0f || (level && level->isEnded)) return;
    if (!rewarded) {
        engine().log().error("RespawnKey: rewarded is not set");
        return;
    }
    engine().log().info("Reset asked for");
    rewarded->Respawn();
}

} // namespace siren

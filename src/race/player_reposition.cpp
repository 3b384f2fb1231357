#include "race/player_reposition.h"

#include "platform/core/assert.h"
#include "platform/physics/collider.h"

namespace siren {

void PlayerReposition::check_wiring() const {
    SIREN_ASSERT(canvasFail, "PlayerReposition: canvasFail is not set");
}

void PlayerReposition::on_trigger_enter(Collider& other) {
    if (!other.game_object().compare_tag("Player")) return;
    // The fall rule may have told this fall already, high above the ground.
    if (canvasFail && canvasFail->active_self()) return;
    ++falls;
    engine().log().warning("Fell off the track");
    if (!canvasFail) {
        engine().log().error("PlayerReposition: canvasFail is not set");
        return;
    }
    canvasFail->set_active(true);
}

} // namespace siren

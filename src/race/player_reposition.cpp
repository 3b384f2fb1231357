#include "race/player_reposition.h"

#include "race/player_collider.h"

namespace siren {

void PlayerReposition::on_trigger_enter(Collider& other) {
    if (!is_player_collider(other)) return;
    ++falls;
    engine().log().warning("Fell off the track");
}

} // namespace siren

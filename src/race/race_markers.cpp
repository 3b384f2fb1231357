/*
 * Trigger handlers that recognise the car through its ancestors, so a collider on a child of the
 * tagged object counts too. The gate latches on its first pass, while the volume counts each
 * matching entry.
 */
#include "race/race_markers.h"

#include "platform/physics/collider.h"

namespace siren {

bool is_player_collider(Collider& collider) {
    for (Transform* t = &collider.game_object().transform(); t; t = t->parent())
        if (t->game_object().compare_tag("Player")) return true;
    return false;
}

void CheckpointGate::on_trigger_enter(Collider& other) {
    if (passed || !is_player_collider(other)) return;
    passed = true;
    engine().log().info("Checkpoint " + std::to_string(number));
}

void FailVolume::on_trigger_enter(Collider& other) {
    if (!is_player_collider(other)) return;
    ++falls;
    engine().log().warning("Fell off the track");
}

} // namespace siren

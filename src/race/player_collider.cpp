/*
 * Climbs from the collider's own object through its parents until one is tagged "Player" or none
 * is left.
 */
#include "race/player_collider.h"

#include "platform/physics/collider.h"
#include "platform/scene/engine.h"

namespace siren {

bool is_player_collider(Collider& collider) {
    for (Transform* t = &collider.game_object().transform(); t; t = t->parent())
        if (t->game_object().compare_tag("Player")) return true;
    return false;
}

} // namespace siren

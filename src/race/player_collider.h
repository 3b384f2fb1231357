#pragma once
// Whether a collider belongs to the player's car.

namespace siren {

class Collider;

/// True when the collider belongs to the player's car (its object or an ancestor is tagged
/// "Player").
bool is_player_collider(Collider& collider);

} // namespace siren

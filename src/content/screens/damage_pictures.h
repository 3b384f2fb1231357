#pragma once
// The damage panel's pictures, drawn in code: the police car seen from the side, intact,
// damaged and wrecked, and the cracked-glass overlay (transparent but for its cracks).

#include "platform/ui/ui_sprite.h"

#include <memory>

namespace siren {

class Sprite;

/// The car picture for damage state 0 (intact), 1 (damaged) or 2 (wrecked); other values clamp.
ui::UiSprite car_damage_picture(int state);
/// The cracked-glass overlay, an impact a little off the centre with cracks to the edges.
ui::UiSprite cracked_glass_picture();
/// The checkpoint marks: an open ring, and a ring with a tick once passed.
std::shared_ptr<Sprite> checkpoint_open_sprite();
std::shared_ptr<Sprite> checkpoint_passed_sprite();

} // namespace siren

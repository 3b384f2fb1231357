#pragma once
// Binding a screen's buttons and the back key to the handlers of the behaviours they drive, one
// call each (the button forms are platform/ui/ui_bind.h's, which the game folders use directly):
//     kit::bind(next_button, end_functions, &EndScreenFunctions::NextLevel);
//     kit::bind(world_button, level_panel, &LevelPanel::ShowWorld, 2);
// A click calls the handler while the behaviour lives; a click after it is gone logs one error
// line naming the button and calls nothing.

#include "menu/back_key.h"
#include "platform/ui/ui_bind.h"

namespace siren::kit {

using ui::bind;
using ui::bind_hold;

/// The back key calls `handler` on `target`.
template <class T> void bind(BackKey& key, T& target, void (T::*handler)()) {
    ui::detail::bind_event(key.on_back, key.game_object(), Ref<T>(&target), handler);
}

} // namespace siren::kit

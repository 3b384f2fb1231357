#pragma once
// Feeds SDL2 events into an Input. SDL stays inside input_sdl.cpp: the window helper hands each
// event over as `const void*` pointing at its SDL_Event.

#include "platform/core/math.h"

namespace siren {

class Input;

/// Feeds one SDL event. `sdl_event` points at an SDL_Event (nullptr is ignored).
/// `pointer_scale` converts mouse coordinates from window points to the pixels the game uses
/// (drawable size / window size; 1 when they are the same). Touch positions arrive as 0..1
/// and are scaled by Input::screen_size(). Mouse events that SDL synthesises from touches are
/// skipped, so a finger is never counted twice. Gamepads are opened as they connect (the
/// caller must have initialised SDL's game-controller subsystem); losing window focus releases
/// everything held. Returns true when the event was an input event.
bool feed_sdl_event(Input& input, const void* sdl_event, Vec2 pointer_scale = Vec2(1.0f));

} // namespace siren

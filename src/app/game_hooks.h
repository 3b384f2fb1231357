#pragma once
// The automation hooks on a running game: frames, clicks through the UI's pointer events,
// keys, touches and driving through the input module, texts of widgets.

#include "app/script/script_runner.h"
#include "platform/scene/engine.h"

#include <functional>
#include <string>

namespace siren {

/// Presses and releases the primary mouse button at the centre of the object's UI rectangle,
/// through the input module and the UI's event system, running `frame` after each. Fails (and
/// says why) when the object is not on screen, or when something else, or nothing, takes the
/// pointer at that point, or its widget is not interactable.
bool click_through_ui(Engine& engine, GameObject& object, const std::function<void()>& frame,
                      std::string& why);

/// Hooks for run_script on `engine`; `frame(dt)` runs one whole frame (input, step, render).
ScriptHooks make_game_hooks(Engine& engine, std::function<void(float)> frame,
                            std::function<bool(const std::string&, std::string&)> screenshot = {});

} // namespace siren

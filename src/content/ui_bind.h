#pragma once
// Binding a screen's buttons to the handlers of the behaviours they drive, one call each:
//     kit::bind(next_button, end_functions, &EndScreenFunctions::NextLevel);
//     kit::bind(world_button, level_panel, &LevelPanel::ShowWorld, 2);
// A click calls the handler while the behaviour lives; a click after it is gone logs one error
// line naming the button and calls nothing.

#include "menu/back_key.h"
#include "platform/scene/engine.h"
#include "platform/ui/button.h"

#include <string>
#include <type_traits>

namespace siren::kit {

namespace detail {
template <class T, class... Args>
void bind_event(ui::UiEvent<>& event, GameObject& source, Ref<T> target,
                void (T::*handler)(Args...), std::type_identity_t<Args>... args) {
    Engine* engine = &source.engine();
    event.add_listener([engine, name = source.name(), target, handler, args...] {
        if (T* t = target.get())
            (t->*handler)(args...);
        else
            engine->log().error("Button '" + name + "': the object its handler belongs to is gone");
    });
}
} // namespace detail

/// A click on `button` calls `handler` on `target` (with `args`).
template <class T, class... Args>
void bind(ui::Button& button, T& target, void (T::*handler)(Args...),
          std::type_identity_t<Args>... args) {
    detail::bind_event(button.on_click, button.game_object(), Ref<T>(&target), handler, args...);
}

/// The back key calls `handler` on `target`.
template <class T> void bind(BackKey& key, T& target, void (T::*handler)()) {
    detail::bind_event(key.on_back, key.game_object(), Ref<T>(&target), handler);
}

/// Holding `button` down calls `press`, letting it go calls `release` (the touch driving buttons).
template <class T>
void bind_hold(ui::Button& button, T& target, void (T::*press)(), void (T::*release)()) {
    detail::bind_event(button.on_pointer_down, button.game_object(), Ref<T>(&target), press);
    detail::bind_event(button.on_pointer_up, button.game_object(), Ref<T>(&target), release);
}

} // namespace siren::kit

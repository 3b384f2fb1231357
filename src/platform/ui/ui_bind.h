#pragma once
// Binding a button to a handler of the behaviour it drives, one call each:
//     ui::bind(next_button, end_functions, &EndScreenFunctions::NextLevel);
//     ui::bind(world_button, level_panel, &LevelPanel::ShowWorld, 2);
//     ui::bind(cell_button, selection, &LevelSelection::SelectedCell, grid, cell, index);
// A click calls the handler while the behaviour lives. Arguments are copied when bound, except
// objects (GameObject&), which are held as references that read empty once the object goes. A
// click after the behaviour or one of those objects is gone logs one error line naming the
// button and calls nothing.

#include "platform/scene/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_event.h"

#include <string>
#include <tuple>
#include <type_traits>

namespace siren::ui {

namespace detail {

/// How a bound argument is held between the bind and a click.
template <class A> struct BoundArg {
    using Held = std::decay_t<A>;
    static bool alive(const Held&) { return true; }
    static const Held& pass(const Held& held) { return held; }
};

template <> struct BoundArg<GameObject&> {
    using Held = Ref<GameObject>;
    static bool alive(const Held& held) { return static_cast<bool>(held); }
    static GameObject& pass(const Held& held) { return *held; }
};

template <class T, class... Args>
void bind_event(UiEvent<>& event, GameObject& source, Ref<T> target, void (T::*handler)(Args...),
                std::type_identity_t<Args>... args) {
    Engine* engine = &source.engine();
    event.add_listener([engine, name = source.name(), self = Ref<GameObject>(&source), target,
                        handler, held = std::tuple<typename BoundArg<Args>::Held...>(args...)] {
        T* t = target.get();
        const bool args_alive =
            std::apply([](const auto&... h) { return (BoundArg<Args>::alive(h) && ...); }, held);
        if (t && args_alive)
            std::apply([&](const auto&... h) { (t->*handler)(BoundArg<Args>::pass(h)...); }, held);
        else if (self)
            engine->log().error("Button '" + name + "': the object its handler belongs to is gone");
        // A button going away with its handler's object (a scene unloading, the game closing)
        // releases a held pointer into nothing: there is nobody left to tell.
    });
}

} // namespace detail

/// A click on `button` calls `handler` on `target` (with `args`).
template <class T, class... Args>
void bind(Button& button, T& target, void (T::*handler)(Args...),
          std::type_identity_t<Args>... args) {
    detail::bind_event(button.on_click, button.game_object(), Ref<T>(&target), handler, args...);
}

/// Holding `button` down calls `press`, letting it go calls `release` (touch driving buttons).
template <class T>
void bind_hold(Button& button, T& target, void (T::*press)(), void (T::*release)()) {
    detail::bind_event(button.on_pointer_down, button.game_object(), Ref<T>(&target), press);
    detail::bind_event(button.on_pointer_up, button.game_object(), Ref<T>(&target), release);
}

} // namespace siren::ui

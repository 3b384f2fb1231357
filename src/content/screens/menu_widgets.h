#pragma once
// Widgets the menu screens share beyond the kit: a labelled slider, a switch, a modal panel
// with a heading and a close button, and bindings of value events to handlers.

#include "content/ui_kit.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"

#include <string>
#include <string_view>

namespace siren::kit {

/// How a value is shown: its decimals and the unit after it ("0.20 m").
struct ValueFormat {
    int decimals = 2;
    const char* unit = "";
};
/// Writes `value` as `format` says into `out` (always terminated).
void format_value(char* out, std::size_t size, float value, ValueFormat format);

struct SliderSpec {
    std::string name{};
    std::string_view caption{}; ///< shown above the bar, left
    Vec2 anchor{0.5f, 0.5f};
    Vec2 size{420.0f, 70.0f}; ///< caption row and bar together
    Vec2 position{0.0f, 0.0f};
    float min = 0.0f;
    float max = 1.0f;
    float value = 0.0f;
};

/// A slider with a caption and a value read-out ("Value", updated on every change with
/// `format`: printf-style, one float).
ui::Slider& slider(GameObject& parent, const SliderSpec& spec, ValueFormat format = {2, ""});
/// A switch with a caption on its left.
ui::Toggle& toggle(GameObject& parent, std::string name, std::string_view caption, Vec2 anchor,
                   Vec2 position);
struct Dialog {
    GameObject& root; ///< the full-screen shade: show and hide this
    GameObject& body; ///< the panel: put the content here
};
/// A centred dialog panel over a shade that takes every pointer, with a heading and an X
/// button that closes it; hidden.
Dialog dialog(GameObject& parent, std::string name, std::string_view heading, Vec2 size);

/// A slider's changes call `handler` on `target` while it lives.
template <class T, class V>
void bind_value(ui::UiEvent<V>& event, T& target, void (T::*handler)(V)) {
    Ref<T> ref(&target);
    event.add_listener([ref, handler](V v) {
        if (T* t = ref.get()) (t->*handler)(v);
    });
}

} // namespace siren::kit

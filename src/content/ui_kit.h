#pragma once
// Small builders for the game's screens: a canvas, panels, labels and buttons with the game's
// look (rounded dark panels, bold white labels with outlines, coloured buttons).

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/color.h"
#include "platform/scene/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace siren::kit {

namespace palette {
inline constexpr Color kPanel{0.06f, 0.08f, 0.14f, 0.88f};
inline constexpr Color kPanelLight{0.14f, 0.18f, 0.28f, 0.95f};
inline constexpr Color kBlue{0.12f, 0.42f, 0.95f, 1.0f};
inline constexpr Color kRed{0.90f, 0.16f, 0.20f, 1.0f};
inline constexpr Color kGreen{0.16f, 0.72f, 0.34f, 1.0f};
inline constexpr Color kGold{1.0f, 0.78f, 0.16f, 1.0f};
inline constexpr Color kGrey{0.42f, 0.45f, 0.52f, 1.0f};
inline constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
} // namespace palette

/// A full-screen canvas (reference 1280×720) as a root object.
GameObject& canvas(Engine& engine, std::string name, int sort_order = 0);
/// An empty UI object stretched over its parent, inset by margins.
GameObject& stretch(GameObject& parent, std::string name, float left = 0, float top = 0,
                    float right = 0, float bottom = 0);
/// An empty UI object of a fixed size whose pivot sits `position` away from `anchor`.
GameObject& box(GameObject& parent, std::string name, Vec2 anchor, Vec2 size, Vec2 position = {});
/// A rounded, coloured rectangle.
ui::Image& panel(GameObject& parent, std::string name, Vec2 anchor, Vec2 size, Vec2 position,
                 Color color, float corner = 14.0f);
/// A label; its rectangle is given like box().
ui::Text& label(GameObject& parent, std::string name, std::string_view text, float font_size,
                Vec2 anchor, Vec2 size, Vec2 position = {},
                ui::TextAnchor align = ui::TextAnchor::MiddleCenter, bool bold = true);
/// A button with a centred label; `on_click` is its first listener when given.
ui::Button& button(GameObject& parent, std::string name, std::string_view text, Vec2 anchor,
                   Vec2 size, Vec2 position, Color color, std::function<void()> on_click = {},
                   float font_size = 26.0f);

} // namespace siren::kit

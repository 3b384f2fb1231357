#pragma once
// Small builders for the game's screens: a canvas, panels, labels and buttons with the game's
// look (rounded dark panels, bold white labels with outlines, coloured buttons). Each takes a
// small struct of named fields:
//     kit::button(panel, {.name = "Next", .text = "NEXT", .anchor = {0.5f, 1.0f},
//                         .size = {420, 84}, .position = {0, -130}, .color = kGreen});
// A rectangle is placed like RectTransform::set_fixed: its pivot sits `position` away from
// `anchor` in the parent.

#include "platform/core/color.h"
#include "platform/scene/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

#include <string>
#include <string_view>

namespace siren::kit {

namespace palette {
inline constexpr Color kPanel{0.06f, 0.08f, 0.14f, 0.88f};
/// A panel that opens over other panels: opaque, so nothing under it shows through.
inline constexpr Color kPanelSolid{0.06f, 0.08f, 0.14f, 1.0f};
inline constexpr Color kPanelLight{0.14f, 0.18f, 0.28f, 0.95f};
inline constexpr Color kBlue{0.12f, 0.42f, 0.95f, 1.0f};
inline constexpr Color kRed{0.90f, 0.16f, 0.20f, 1.0f};
inline constexpr Color kGreen{0.16f, 0.72f, 0.34f, 1.0f};
inline constexpr Color kGold{1.0f, 0.78f, 0.16f, 1.0f};
inline constexpr Color kGrey{0.42f, 0.45f, 0.52f, 1.0f};
inline constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
} // namespace palette

struct BoxSpec {
    std::string name{};
    Vec2 anchor{0.5f, 0.5f};
    Vec2 size{100.0f, 100.0f};
    Vec2 position{0.0f, 0.0f};
};

struct PanelSpec {
    std::string name{};
    Vec2 anchor{0.5f, 0.5f};
    Vec2 size{100.0f, 100.0f};
    Vec2 position{0.0f, 0.0f};
    Color color = palette::kPanel;
    float corner = 14.0f;
};

struct LabelSpec {
    std::string name{};
    std::string_view text{};
    float font_size = 26.0f;
    Vec2 anchor{0.5f, 0.5f};
    Vec2 size{100.0f, 40.0f};
    Vec2 position{0.0f, 0.0f};
    ui::TextAnchor align = ui::TextAnchor::MiddleCenter;
    bool bold = true;
};

struct ButtonSpec {
    std::string name{};
    std::string_view text{}; ///< the centred label; empty: none
    Vec2 anchor{0.5f, 0.5f};
    Vec2 size{200.0f, 70.0f};
    Vec2 position{0.0f, 0.0f};
    Color color = palette::kBlue;
    float font_size = 26.0f;
};

/// A full-screen canvas (reference 1280×720) as a root object.
GameObject& canvas(Engine& engine, std::string name, int sort_order = 0);
/// An empty UI object stretched over its parent, inset by margins.
GameObject& stretch(GameObject& parent, std::string name, float left = 0, float top = 0,
                    float right = 0, float bottom = 0);
/// An empty UI object of a fixed size.
GameObject& box(GameObject& parent, const BoxSpec& spec);
/// A rounded, coloured rectangle.
ui::Image& panel(GameObject& parent, const PanelSpec& spec);
/// A panel that opens over the screen: a full-screen shade named `spec.name` that dims what is
/// under it and takes every press meant for it, and the panel itself (named "Box") on the
/// shade. Returns the box; its parent is the shade, the object to open and close.
ui::Image& modal_panel(GameObject& parent, const PanelSpec& spec);
/// A label with an outline.
ui::Text& label(GameObject& parent, const LabelSpec& spec);
/// A button that clicks audibly; bind a handler to it with kit::bind (content/ui_bind.h).
ui::Button& button(GameObject& parent, const ButtonSpec& spec);

} // namespace siren::kit

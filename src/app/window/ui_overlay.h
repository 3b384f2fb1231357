#pragma once
// Draws the UI over the 3D scene: the UI system lays out and draws its canvases into draw data
// of its own (platform/ui/ui_draw_data.h) without knowing the renderer; this hooks the two
// together as an overlay source of the render system, so each frame's render converts the UI's
// latest draw data into a screen overlay.
//
// Texture ids in the UI's commands are render Textures (a sprite's UiSprite::texture holds a
// std::shared_ptr<Texture>), except the font atlas id, which becomes a Texture made once from
// the atlas picture.

#include "platform/render/draw_list_2d.h"

namespace siren {

class Engine;
class Texture;
namespace ui {
struct UiDrawData;
}

/// From now on the engine's UI is drawn over its 3D scene. Needs the engine's RenderSystem and
/// ui::UiSystem; returns false (and logs) when one is missing. Call once per engine.
bool draw_ui_overlay(Engine& engine);

/// Appends the UI's draw data to `out` (cleared first): its lists in order, commands re-based
/// onto the joined vertex and index arrays, the font atlas id replaced by `font`.
void convert_ui_draw_data(const ui::UiDrawData& data, const Texture* font, DrawList2D& out);

} // namespace siren

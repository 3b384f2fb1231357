/*
 * Hands the UI system's draw data to the render system as an overlay. draw_ui_overlay registers a
 * callback; when the render system calls it, it renews the font texture if the atlas changed,
 * merges the UI lists into one draw list and submits that unless it has no commands.
 */
#include "app/window/ui_overlay.h"

#include "platform/render/render_system.h"
#include "platform/render/texture.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui_system.h"

#include <memory>

namespace siren {

void convert_ui_draw_data(const ui::UiDrawData& data, const Texture* font, DrawList2D& out) {
    out.clear();
    out.display_size = data.display_size;
    out.wide_indices = false;
    for (const ui::UiDrawList& list : data.lists) {
        // Indices are copied unchanged and stay relative to their own list; only the commands are
        // shifted. If the first list has 4 vertices and 6 indices, a command of the second with
        // both offsets 0 gets index_offset 6 and vertex_offset 4.
        const auto base_vertex = static_cast<std::uint32_t>(out.vertices.size());
        const auto base_index = static_cast<std::uint32_t>(out.indices16.size());
        for (const ui::UiVertex& v : list.vertices)
            out.vertices.push_back({v.pos, v.uv, v.rgba});
        out.indices16.insert(out.indices16.end(), list.indices.begin(), list.indices.end());
        for (const ui::UiDrawCommand& c : list.commands) {
            DrawCommand2D cmd;
            // The UI's font texture value is only an identity to compare with; other values must
            // really point to a Texture.
            cmd.texture = (c.texture && c.texture == data.font.texture)
                              ? font
                              : static_cast<const Texture*>(c.texture);
            cmd.clip_rect = c.clip_rect;
            cmd.index_offset = base_index + c.index_offset;
            cmd.index_count = c.index_count;
            cmd.vertex_offset = base_vertex + c.vertex_offset;
            out.commands.push_back(cmd);
        }
    }
}

bool draw_ui_overlay(Engine& engine) {
    RenderSystem* render = engine.find_service<RenderSystem>();
    ui::UiSystem* ui_system = engine.find_service<ui::UiSystem>();
    if (!render || !ui_system) {
        engine.log().error("ui overlay: the engine needs both a RenderSystem and a UiSystem");
        return false;
    }
    struct State {
        const void* font_id = nullptr;
        std::shared_ptr<Texture> font;
        DrawList2D list;
    };
    auto state = std::make_shared<State>();
    Log* log = &engine.log();
    // The lambda keeps plain pointers to the UI system and the log, so both must outlive its use.
    render->add_overlay_source([ui_system, state, log](RenderSystem& r) {
        const ui::UiDrawData& data = ui_system->draw_data();
        if (data.font.texture && data.font.texture != state->font_id) {
            state->font = Texture::create_alpha(data.font.width, data.font.height, data.font.alpha);
            // Stored even when creation failed, so a bad atlas is logged once and not on each
            // call.
            state->font_id = data.font.texture;
            if (!state->font) log->error("ui overlay: the font atlas picture has a bad size");
        }
        convert_ui_draw_data(data, state->font.get(), state->list);
        if (!state->list.commands.empty()) r.submit_overlay(state->list);
    });
    return true;
}

} // namespace siren

#include "content/ui_kit.h"

#include "content/game_sounds.h"
#include "platform/ui/canvas.h"

namespace siren::kit {

GameObject& canvas(Engine& engine, std::string name, int sort_order) {
    GameObject& o = engine.create_object(std::move(name));
    auto& c = o.add<ui::Canvas>();
    c.sort_order = sort_order;
    o.add<ui::RectTransform>().set_stretch();
    return o;
}

GameObject& stretch(GameObject& parent, std::string name, float left, float top, float right,
                    float bottom) {
    GameObject& o = parent.engine().create_object(std::move(name), &parent.transform());
    o.add<ui::RectTransform>().set_stretch(left, top, right, bottom);
    return o;
}

GameObject& box(GameObject& parent, std::string name, Vec2 anchor, Vec2 size, Vec2 position) {
    GameObject& o = parent.engine().create_object(std::move(name), &parent.transform());
    o.add<ui::RectTransform>().set_fixed(anchor, size, position);
    return o;
}

ui::Image& panel(GameObject& parent, std::string name, Vec2 anchor, Vec2 size, Vec2 position,
                 Color color, float corner) {
    GameObject& o = box(parent, std::move(name), anchor, size, position);
    auto& img = o.add<ui::Image>();
    img.color = color;
    img.corner_radius = corner;
    return img;
}

ui::Text& label(GameObject& parent, std::string name, std::string_view text, float font_size,
                Vec2 anchor, Vec2 size, Vec2 position, ui::TextAnchor align, bool bold) {
    GameObject& o = box(parent, std::move(name), anchor, size, position);
    auto& t = o.add<ui::Text>();
    t.set_text(text);
    t.font_size = font_size;
    t.alignment = align;
    t.font_style = bold ? ui::FontStyle::Bold : ui::FontStyle::Regular;
    t.outline = true;
    t.outline_color = {0.0f, 0.0f, 0.0f, 0.6f};
    return t;
}

ui::Button& button(GameObject& parent, std::string name, std::string_view text, Vec2 anchor,
                   Vec2 size, Vec2 position, Color color, std::function<void()> on_click,
                   float font_size) {
    ui::Image& img = panel(parent, std::move(name), anchor, size, position, color, 12.0f);
    GameObject& o = img.game_object();
    auto& b = o.add<ui::Button>();
    b.target_graphic = &img;
    Engine* engine = &o.engine();
    b.on_click.add_listener([engine] { engine->service<GameSounds>().click(); });
    if (on_click) b.on_click.add_listener(std::move(on_click));
    if (!text.empty()) {
        GameObject& l = stretch(o, "Label");
        auto& t = l.add<ui::Text>();
        t.set_text(text);
        t.font_size = font_size;
        t.alignment = ui::TextAnchor::MiddleCenter;
        t.font_style = ui::FontStyle::Bold;
        t.shadow = true;
    }
    return b;
}

} // namespace siren::kit

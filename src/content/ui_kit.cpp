/*
 * Builds the pieces of a UI screen as engine objects, from a root canvas down to panels, labels
 * and buttons. The canvas has no parent; everything else is created as a child of the object
 * passed in, so a screen is built from the top down. The fixed-size pieces all get their object
 * and rectangle from box(), and a button is a panel with a click handler added. The component
 * builders return the new component, and its game_object() leads back to the object for adding
 * children.
 */
#include "content/ui_kit.h"

#include "content/game_sounds.h"
#include "platform/ui/canvas.h"

namespace siren::kit {

GameObject& canvas(Engine& engine, std::string name, int sort_order) {
    GameObject& o = engine.create_object(std::move(name));
    auto& c = o.add<ui::Canvas>();
    c.sort_order = sort_order;
    // Every screen is laid out for 1280 x 720: at any other shape it fits whole, the canvas
    // growing the other way (800 x 600 gives 1280 x 960, a 19.5:9 phone 1560 x 720).
    c.scale_mode = ui::CanvasScaleMode::Expand;
    o.add<ui::RectTransform>().set_stretch();
    return o;
}

GameObject& stretch(GameObject& parent, std::string name, float left, float top, float right,
                    float bottom) {
    GameObject& o = parent.engine().create_object(std::move(name), &parent.transform());
    o.add<ui::RectTransform>().set_stretch(left, top, right, bottom);
    return o;
}

GameObject& box(GameObject& parent, const BoxSpec& spec) {
    GameObject& o = parent.engine().create_object(spec.name, &parent.transform());
    o.add<ui::RectTransform>().set_fixed(spec.anchor, spec.size, spec.position);
    return o;
}

ui::Image& panel(GameObject& parent, const PanelSpec& spec) {
    GameObject& o = box(
        parent,
        {.name = spec.name, .anchor = spec.anchor, .size = spec.size, .position = spec.position});
    auto& img = o.add<ui::Image>();
    img.color = spec.color;
    img.corner_radius = spec.corner;
    return img;
}

// Makes two nested objects: a shade stretched over `parent`, which takes the spec's name, and the
// panel inside it, named "Box". The returned image is the inner one, so hiding or removing the
// whole dialog has to go through its parent.
ui::Image& modal_panel(GameObject& parent, const PanelSpec& spec) {
    GameObject& shade = stretch(parent, spec.name);
    // Black at 0.55 leaves 45% of the brightness of what lies beneath.
    shade.add<ui::Image>().color = {0.0f, 0.0f, 0.0f, 0.55f};
    PanelSpec box = spec;
    box.name = "Box";
    box.color.a = 1.0f; // nothing under it shows through
    return panel(shade, box);
}

ui::Text& label(GameObject& parent, const LabelSpec& spec) {
    GameObject& o = box(
        parent,
        {.name = spec.name, .anchor = spec.anchor, .size = spec.size, .position = spec.position});
    auto& t = o.add<ui::Text>();
    t.set_text(spec.text);
    t.font_size = spec.font_size;
    t.alignment = spec.align;
    t.font_style = spec.bold ? ui::FontStyle::Bold : ui::FontStyle::Regular;
    t.outline = true;
    t.outline_color = {0.0f, 0.0f, 0.0f, 0.6f};
    return t;
}

ui::Button& button(GameObject& parent, const ButtonSpec& spec) {
    ui::Image& img = panel(parent, {.name = spec.name,
                                    .anchor = spec.anchor,
                                    .size = spec.size,
                                    .position = spec.position,
                                    .color = spec.color,
                                    .corner = 12.0f});
    GameObject& o = img.game_object();
    auto& b = o.add<ui::Button>();
    // The button's graphic is the panel image on the same object, so both share one rectangle.
    b.target_graphic = &img;
    GameSounds& sounds = o.engine().service<GameSounds>(); // an engine system: outlives the button
    b.on_click.add_listener([&sounds] { sounds.click(); });
    // With empty text no "Label" child is made, which leaves the face free for the caller's own
    // content.
    if (!spec.text.empty()) {
        GameObject& l = stretch(o, "Label");
        auto& t = l.add<ui::Text>();
        t.set_text(spec.text);
        t.font_size = spec.font_size;
        t.alignment = ui::TextAnchor::MiddleCenter;
        t.font_style = ui::FontStyle::Bold;
        t.shadow = true;
    }
    return b;
}

} // namespace siren::kit

/*
 * Builds the menu's compound widgets out of the kit's boxes, labels and panels: a captioned
 * slider, a switch and a modal dialog. The slider and the switch also get a small behaviour that
 * polls the widget on update and redraws what depends on it, so a value set without notification
 * still shows. The builders return references to live scene objects; the caller sets the state and
 * binds the events. A dialog comes back hidden, and showing its root brings up shade and panel
 * together.
 */
#include "content/screens/menu_widgets.h"

#include "content/ui_bind.h"

#include <cstdio>

namespace siren::kit {

using namespace palette;

// The precision is passed as the star argument of the format, and the unit follows the digits with
// no space added, so a unit that needs a gap brings its own: 12.345 with 1 decimal and " s" gives
// "12.3 s". Text that does not fit in size is cut.
void format_value(char* out, std::size_t size, float value, ValueFormat format) {
    std::snprintf(out, size, "%.*f%s", format.decimals, static_cast<double>(value), format.unit);
}

namespace {
// Shows a slider's value, however it was set (also without notification).
class SliderReadout final : public Behaviour {
public:
    Ref<ui::Slider> slider;
    Ref<ui::Text> text;
    ValueFormat format;
    void on_update() override {
        // Polling runs on update, so the text is rebuilt only when the value differs from the one
        // last written.
        if (!slider || !text || slider->value() == m_shown) return;
        m_shown = slider->value();
        char buf[32];
        format_value(buf, sizeof buf, m_shown, format);
        text->set_text(buf);
    }

private:
    // Far outside any sensible slider range, so the first update sees a difference and writes the
    // text even for a value of 0.
    float m_shown = -1e30f;
};
// Puts a switch's knob on the side of its state, however the state was set.
class SwitchKnob final : public Behaviour {
public:
    Ref<ui::Toggle> toggle;
    Ref<GameObject> knob;
    // Fits the switch built below: the back is 96 wide and the knob 40, so a centre at 24 puts the
    // knob's edge at 44 of the 48 units to the rim.
    float travel = 24.0f; ///< canvas units either side of the centre
    void on_update() override {
        if (!toggle || !knob) return;
        if (auto* rt = knob->get<ui::RectTransform>())
            rt->anchored_position.x = toggle->is_on() ? travel : -travel;
    }
};

} // namespace

// The root holds the caption and read-out in its top row, 70% and 30% of the width, and the track
// at the bottom. The slider component sits on the track, not on the root, so the returned
// reference leads to the track's object.
ui::Slider& slider(GameObject& parent, const SliderSpec& spec, ValueFormat format) {
    GameObject& root = box(
        parent,
        {.name = spec.name, .anchor = spec.anchor, .size = spec.size, .position = spec.position});
    label(root, {.name = "Caption",
                 .text = spec.caption,
                 .font_size = 22.0f,
                 .anchor = {0.0f, 0.0f},
                 .size = {spec.size.x * 0.7f, 30},
                 .align = ui::TextAnchor::MiddleLeft});
    ui::Text& value = label(root, {.name = "Value",
                                   .font_size = 22.0f,
                                   .anchor = {1.0f, 0.0f},
                                   .size = {spec.size.x * 0.3f, 30},
                                   .align = ui::TextAnchor::MiddleRight});
    value.color = kGold;
    ui::Image& track = panel(root, {.name = "Track",
                                    .anchor = {0.5f, 1.0f},
                                    .size = {spec.size.x - 24.0f, 14},
                                    .position = {0, -14},
                                    .color = {0.02f, 0.03f, 0.06f, 1.0f},
                                    .corner = 7.0f});
    auto& s = track.game_object().add<ui::Slider>();
    // Left empty until the handle exists; the handle becomes the target graphic further down.
    s.target_graphic = nullptr;
    GameObject& fill_area = stretch(track.game_object(), "FillArea");
    GameObject& fill = stretch(fill_area, "Fill");
    auto& fill_img = fill.add<ui::Image>();
    fill_img.color = kBlue;
    fill_img.corner_radius = 7.0f;
    // Fill and handle let the pointer through, so presses land on the track, which carries the
    // slider.
    fill_img.raycast_target = false;
    GameObject& handle_area = stretch(track.game_object(), "HandleArea");
    ui::Image& handle =
        panel(handle_area, {.name = "Handle", .size = {30, 30}, .color = kWhite, .corner = 15.0f});
    handle.raycast_target = false;
    s.target_graphic = &handle;
    s.fill_rect = fill.get<ui::RectTransform>();
    s.handle_rect = handle.game_object().get<ui::RectTransform>();
    // The range goes in before the value, so the starting value is set against the final limits.
    s.set_range(spec.min, spec.max);
    s.set_value_without_notify(spec.value);
    auto& readout = root.add<SliderReadout>();
    readout.slider = &s;
    readout.text = &value;
    readout.format = format;
    // Called by hand once the references and the format are in place, so the read-out has its text
    // before the first frame.
    readout.on_update();
    return s;
}

// The switch starts off, with grey back and knob at -24 to match. A caller that wants it on sets
// the state afterwards, and the knob follows at the next update.
ui::Toggle& toggle(GameObject& parent, std::string name, std::string_view caption, Vec2 anchor,
                   Vec2 position) {
    GameObject& root =
        box(parent,
            {.name = std::move(name), .anchor = anchor, .size = {560, 60}, .position = position});
    label(root, {.name = "Caption",
                 .text = caption,
                 .font_size = 22.0f,
                 .anchor = {0.0f, 0.5f},
                 .size = {440, 56},
                 .align = ui::TextAnchor::MiddleLeft,
                 .bold = false});
    ui::Image& back = panel(root, {.name = "Switch",
                                   .anchor = {1.0f, 0.5f},
                                   .size = {96, 48},
                                   .color = kGrey,
                                   .corner = 24.0f});
    auto& t = back.game_object().add<ui::Toggle>();
    t.target_graphic = &back;
    // Same size as the grey back, so the green covers it completely when shown as the toggle's
    // graphic.
    ui::Image& on = panel(back.game_object(),
                          {.name = "On", .size = {96, 48}, .color = kGreen, .corner = 24.0f});
    on.raycast_target = false;
    t.graphic = &on;
    t.set_is_on_without_notify(false);
    ui::Image& knob = panel(
        back.game_object(),
        {.name = "Knob", .size = {40, 40}, .position = {-24, 0}, .color = kWhite, .corner = 20.0f});
    knob.raycast_target = false;
    auto& mover = root.add<SwitchKnob>();
    mover.toggle = &t;
    mover.knob = &knob.game_object();
    return t;
}

// The panel is a child of the shade, so one set_active on the shade shows or hides everything. The
// heading is 140 narrower than the panel, which leaves 70 on either side, and the X with its
// margin takes 56 + 16 = 72 at the right.
Dialog dialog(GameObject& parent, std::string name, std::string_view heading, Vec2 size) {
    GameObject& shade = stretch(parent, name);
    auto& dim = shade.add<ui::Image>();
    dim.color = {0.0f, 0.0f, 0.0f, 0.6f}; // takes the pointer: nothing below is clicked
    // Opaque: a dialog opened over the level panel must not show it through.
    GameObject& p =
        panel(shade, {.name = "Panel", .size = size, .color = kPanelSolid, .corner = 24.0f})
            .game_object();
    label(p, {.name = "Heading",
              .text = heading,
              .font_size = 38.0f,
              .anchor = {0.5f, 0.0f},
              .size = {size.x - 140.0f, 60},
              .position = {0, 20}});
    ui::Button& x = button(p, {.name = "CloseX",
                               .text = "X",
                               .anchor = {1.0f, 0.0f},
                               .size = {56, 56},
                               .position = {-16, 16},
                               .color = kRed,
                               .font_size = 28.0f});
    // The listener holds a Ref rather than a C++ reference, so a click that comes after the shade
    // is gone does nothing.
    Ref<GameObject> ref(&shade);
    x.on_click.add_listener([ref] {
        if (ref) ref->set_active(false);
    });
    shade.set_active(false);
    return {shade, p};
}

} // namespace siren::kit

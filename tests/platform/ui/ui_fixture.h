/*
 * Tests place widgets in canvas units, run a frame to lay them out, and then feed input at screen
 * positions; the two agree while the canvas scale is 1. Fed input takes effect when the engine
 * steps, so the input helpers each end with a frame. The builders return references to objects
 * that the engine owns, which a test must not use after destroying them.
 */
#pragma once
// A headless engine with input and UI, and builders for canvases and widgets.

#include "platform/input/input.h"
#include "platform/scene/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

#include <gtest/gtest.h>
#include <string>

namespace siren::testkit {

struct UiFixture : ::testing::Test {
    // Has to stay the first member, because the initialisers of the next two call it and members
    // are initialised in declaration order.
    Engine engine;
    Input& input = engine.add_system<Input>();
    ui::UiSystem& ui = engine.add_system<ui::UiSystem>(engine);

    void frame() { engine.step(1.0f / 60.0f); }

    GameObject& make_canvas(const std::string& name = "Canvas", int sort_order = 0) {
        GameObject& o = engine.create_object(name);
        ui::Canvas& c = o.add<ui::Canvas>();
        c.sort_order = sort_order;
        c.reference_resolution = {1280.0f, 720.0f};
        return o;
    }
    /// A fixed-size widget whose top-left corner is at `top_left` from its parent's top-left.
    GameObject& make_rect(const std::string& name, GameObject& parent, Vec2 top_left, Vec2 size) {
        GameObject& o = engine.create_object(name, &parent.transform());
        ui::RectTransform& rt = o.add<ui::RectTransform>();
        rt.set_fixed({0.0f, 0.0f}, size, top_left);
        return o;
    }
    ui::Button& make_button(const std::string& name, GameObject& parent, Vec2 top_left,
                            Vec2 size = {100.0f, 50.0f}) {
        GameObject& o = make_rect(name, parent, top_left, size);
        o.add<ui::Image>();
        return o.add<ui::Button>();
    }

    void mouse_down(Vec2 p) {
        input.feed_mouse_button(0, true, p);
        frame();
    }
    void mouse_up(Vec2 p) {
        input.feed_mouse_button(0, false, p);
        frame();
    }
    void click(Vec2 p) {
        mouse_down(p);
        mouse_up(p);
    }
    // Releases the key as well, so that it does not count as held in later frames.
    void key(Key k) {
        input.feed_key(k, true);
        frame();
        input.feed_key(k, false);
        frame();
    }
};

} // namespace siren::testkit

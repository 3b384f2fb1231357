// The UI drawn over the 3D scene: conversion of the UI's draw data, and a real frame with UI
// images on an offscreen OpenGL context.

#include "app/window/ui_overlay.h"
#include "platform/render/offscreen_gl_context.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

#include <cstring>
#include <gtest/gtest.h>

namespace siren {
namespace {

// Follows the UI's draw data from lists to pixels. The first test gives hand-made lists to
// convert_ui_draw_data and needs no graphics context; the next asks for the overlay on an engine
// that has neither system. The drawing tests share one order: offscreen context, UiSystem,
// RenderSystem on the OpenGL backend, the same size set on both, draw_ui_overlay, and only then
// the canvas and its children. One engine step then draws the frame, and read_pixels brings it
// back to be checked.
TEST(UiOverlay, ListsAreJoinedWithTheirOffsetsAndTheFontBecomesATexture) {
    // The colours 1 to 7 are markers, not real colours: they show which source vertex ended up
    // where after the lists are joined.
    const ui::UiVertex v1[3] = {{{0, 0}, {0, 0}, 1}, {{1, 0}, {1, 0}, 2}, {{0, 1}, {0, 1}, 3}};
    const ui::UiVertex v2[4] = {
        {{5, 5}, {0, 0}, 4}, {{6, 5}, {1, 0}, 5}, {{6, 6}, {1, 1}, 6}, {{5, 6}, {0, 1}, 7}};
    const std::uint16_t i1[3] = {0, 1, 2};
    // Indices start again at 0 in each list, so they hold only together with the vertex offset of
    // their command.
    const std::uint16_t i2[6] = {0, 1, 2, 0, 2, 3};
    // Only the addresses of these two ints matter: they stand in as opaque texture handles.
    int font_id = 0, sprite_id = 0;
    // After the clip rectangle come the index offset, the index count and the vertex offset, all
    // relative to the command's own list.
    const ui::UiDrawCommand c1[1] = {{&font_id, {0, 0, 100, 100}, 0, 3, 0}};
    const ui::UiDrawCommand c2[2] = {{nullptr, {1, 2, 3, 4}, 0, 3, 0},
                                     {&sprite_id, {0, 0, 50, 50}, 3, 3, 1}};
    const ui::UiDrawList lists[2] = {{0, v1, i1, c1}, {1, v2, i2, c2}};
    ui::UiDrawData data;
    data.display_size = {640, 360};
    data.lists = lists;
    // This names the handle that means the font, so command 0, which carries it, must come out
    // with the real font texture.
    data.font.texture = &font_id;
    auto font = Texture::create_solid(Color::white());

    DrawList2D out;
    out.add_rect({0, 0}, {1, 1}, 0); // left over from an earlier frame
    convert_ui_draw_data(data, font.get(), out);
    EXPECT_EQ(out.display_size, Vec2(640, 360));
    // 3 + 4 vertices, and below 3 + 6 indices and 1 + 2 commands. The leftover rectangle would
    // raise these counts if the conversion did not empty the output first.
    ASSERT_EQ(out.vertices.size(), 7u);
    // Vertex 3 is the first one of the second list, whose marker is 4.
    EXPECT_EQ(out.vertices[3].rgba, 4u);
    ASSERT_EQ(out.indices16.size(), 9u);
    ASSERT_EQ(out.commands.size(), 3u);
    // The font handle is swapped for the texture passed in, while a null handle stays null.
    EXPECT_EQ(out.commands[0].texture, font.get());
    EXPECT_EQ(out.commands[1].texture, nullptr);
    EXPECT_EQ(out.commands[1].clip_rect, Vec4(1, 2, 3, 4));
    // The second list's commands point past the first list's vertices and indices.
    EXPECT_EQ(out.commands[1].index_offset, 3u);
    EXPECT_EQ(out.commands[1].vertex_offset, 3u);
    // A command's own offsets are added to those of its list: 3 indices before it + 3 = 6, and 3
    // vertices before it + 1 = 4.
    EXPECT_EQ(out.commands[2].index_offset, 6u);
    EXPECT_EQ(out.commands[2].vertex_offset, 4u);
    // A handle that is not the font's is taken to be a Texture pointer already, so it passes
    // through unchanged.
    EXPECT_EQ(out.commands[2].texture, reinterpret_cast<const Texture*>(&sprite_id));
}

TEST(UiOverlay, NeedsBothSystems) {
    Engine engine;
    EXPECT_FALSE(draw_ui_overlay(engine));
    EXPECT_TRUE(engine.log().contains("needs both a RenderSystem and a UiSystem"));
}

TEST(UiOverlay, ImagesAppearOverTheSceneWhereTheCanvasPutsThem) {
    std::string error;
    // The context must exist before the OpenGL backend is created. Declared ahead of the engine,
    // it is also destroyed after it, so the backend never outlives its context.
    auto context = OffscreenGlContext::create(&error);
    ASSERT_TRUE(context) << "cannot create an OpenGL 3.3 context: " << error;
    Engine engine;
    // The UI draws in its own render phase; added first, its picture is the same frame's.
    ui::UiSystem& ui_system = engine.add_system<ui::UiSystem>(engine);
    auto gl = create_gl_backend(engine.log());
    ASSERT_TRUE(gl.backend) << gl.error;
    RenderSystem& render = engine.add_system<RenderSystem>(engine, std::move(gl.backend));
    render.set_output_size(160, 120);
    ui_system.set_screen_size({160, 120});
    ASSERT_TRUE(draw_ui_overlay(engine));

    GameObject& canvas = engine.create_object("Canvas");
    // With the reference resolution equal to the screen size, one canvas unit is one pixel, and
    // the rectangles below can be read as pixel coordinates.
    canvas.add<ui::Canvas>().reference_resolution = {160, 120};
    GameObject& panel = engine.create_object("Panel", &canvas.transform());
    // Size 40 x 30 at offset (20, 10) covers x 20 to 59 and y 10 to 39, so (40, 25) is its middle
    // and (70, 25) lies to its right.
    panel.add<ui::RectTransform>().set_fixed({0, 0}, {40, 30}, {20, 10});
    panel.add<ui::Image>().color = {0, 1, 0, 1};

    // A picture with a red top row and a blue bottom row, shown through its sprite.
    const std::uint32_t red = pack_rgba({1, 0, 0, 1}), blue = pack_rgba({0, 0, 1, 1});
    std::uint8_t px[16];
    std::memcpy(px, &red, 4);
    std::memcpy(px + 4, &red, 4);
    std::memcpy(px + 8, &blue, 4);
    std::memcpy(px + 12, &blue, 4);
    // Nearest filtering keeps red and blue from blending when the 2 x 2 picture is stretched to 40
    // x 40: each texel becomes a plain 20 x 20 block.
    std::shared_ptr<Texture> picture = Texture::create_rgba(2, 2, px, TextureFilter::Nearest);
    auto sprite = Sprite::create(picture, {0, 0, 2, 2}, {0, 0});
    GameObject& icon = engine.create_object("Icon", &canvas.transform());
    // The icon covers y 60 to 99, so the colour changes at y = 80, between the samples at 65 and
    // 95.
    icon.add<ui::RectTransform>().set_fixed({0, 0}, {40, 40}, {100, 60});
    ui::Image& image = icon.add<ui::Image>();
    image.sprite.texture = picture;
    image.sprite.uv_min = sprite->uv().top_left;
    image.sprite.uv_max = sprite->uv().bottom_right;
    image.sprite.pixel_size = {2, 2};

    engine.step(1.0f / 60.0f);
    PixelImage frame;
    ASSERT_TRUE(render.read_pixels(frame));
    EXPECT_EQ(render.backend().stats().errors, 0);
    // Each colour channel may differ by 3 to allow for rounding. The alpha in want is not
    // compared.
    auto expect = [&](int x, int y, std::array<std::uint8_t, 4> want) {
        const auto got = frame.at(x, y);
        EXPECT_NEAR(got[0], want[0], 3) << x << "," << y;
        EXPECT_NEAR(got[1], want[1], 3) << x << "," << y;
        EXPECT_NEAR(got[2], want[2], 3) << x << "," << y;
    };
    expect(40, 25, {0, 255, 0, 255});  // inside the panel
    expect(70, 25, {0, 0, 0, 255});    // right of it: the empty (cameraless) scene
    expect(120, 65, {255, 0, 0, 255}); // the icon's top half
    expect(120, 95, {0, 0, 255, 255}); // its bottom half
    EXPECT_EQ(render.stats().overlay_lists, 1);
}

TEST(UiOverlay, ACanvasTextShowsInItsRectangleOnly) {
    std::string error;
    auto context = OffscreenGlContext::create(&error);
    ASSERT_TRUE(context) << "cannot create an OpenGL 3.3 context: " << error;
    Engine engine;
    ui::UiSystem& ui_system = engine.add_system<ui::UiSystem>(engine);
    auto gl = create_gl_backend(engine.log());
    ASSERT_TRUE(gl.backend) << gl.error;
    RenderSystem& render = engine.add_system<RenderSystem>(engine, std::move(gl.backend));
    render.set_output_size(320, 120);
    ui_system.set_screen_size({320, 120});
    ASSERT_TRUE(draw_ui_overlay(engine));
    GameObject& canvas = engine.create_object("Canvas");
    canvas.add<ui::Canvas>().reference_resolution = {320, 120};
    GameObject& label = engine.create_object("Label", &canvas.transform());
    // Size 200 x 60 at (20, 30) gives the bounds used in the count below: x 20 to 219 and y 30 to
    // 89.
    label.add<ui::RectTransform>().set_fixed({0, 0}, {200, 60}, {20, 30});
    ui::Text& text = label.add<ui::Text>();
    text.set_text("SIREN");
    text.font_size = 48.0f;
    text.font_style = ui::FontStyle::Bold;
    text.color = {1, 1, 1, 1};
    engine.step(1.0f / 60.0f);
    PixelImage frame;
    ASSERT_TRUE(render.read_pixels(frame));
    // Count bright pixels inside the label's rectangle and outside it.
    int inside = 0, outside = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 320; ++x) {
            const auto p = frame.at(x, y);
            // Only nearly white pixels count, so the dim, smoothed edges of the glyphs are left
            // out of both totals.
            if (p[0] < 200 || p[1] < 200 || p[2] < 200) continue;
            const bool in = x >= 20 && x < 220 && y >= 30 && y < 90;
            (in ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 800) << "the glyphs of SIREN at 48 units cover well over 800 pixels";
    EXPECT_EQ(outside, 0);
    // The same label is emptied and drawn again, which shows that glyphs of the previous frame do
    // not stay behind. Both sampled points lie inside the label's rectangle.
    text.set_text("");
    engine.step(1.0f / 60.0f);
    ASSERT_TRUE(render.read_pixels(frame));
    EXPECT_LT(frame.at(60, 60)[0] + frame.at(100, 60)[0], 10); // an empty text draws nothing
}

} // namespace
} // namespace siren

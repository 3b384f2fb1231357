/*
 * Checks sprites from raw pixels up to the quad that gets drawn. The first tests work on textures
 * and sprites alone: which sizes, rectangles, pivots and scales are accepted, and how a pixel
 * rectangle turns into texture coordinates and metres. The last one builds an engine with a camera
 * and one sprite, steps a frame so the render system fills its views, then reads the draw list and
 * the renderer's quad.
 */
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "support/expect_near.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace siren {
namespace {

std::shared_ptr<Texture> blank(int w, int h) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4), 255);
    return Texture::create_rgba(w, h, px);
}

using testkit::expect_near;

TEST(Texture, RejectsSizesThatDoNotMatchThePixels) {
    std::vector<std::uint8_t> px(2 * 2 * 4, 0);
    EXPECT_TRUE(Texture::create_rgba(2, 2, px));
    EXPECT_FALSE(Texture::create_rgba(2, 3, px));
    EXPECT_FALSE(Texture::create_rgba(0, 0, {}));
    // The product of -2 and -2 is 4 pixels, which matches the 16 bytes given, so comparing byte
    // counts alone would accept this; the sign has to be checked too.
    EXPECT_FALSE(Texture::create_rgba(-2, -2, px));
    auto t = Texture::create_rgba(2, 2, px);
    const std::uint64_t r = t->revision();
    // A 4 x 4 image needs 64 bytes and gets 16. The refused call must leave both the size and the
    // revision as they were.
    EXPECT_FALSE(t->set_pixels(4, 4, px));
    EXPECT_EQ(t->width(), 2);
    EXPECT_EQ(t->revision(), r);
}

TEST(Sprite, CreationChecksRectanglePivotAndScale) {
    auto tex = blank(64, 32);
    struct Case {
        const char* what;
        TextureRect rect;
        Vec2 pivot;
        float ppu;
        bool ok;
    };
    // Rectangles are x, y, width, height in pixels of the 64 x 32 texture: 60 + 8 = 68 passes the
    // right edge, 30 + 8 = 38 the top. NAN needs its own case because every ordered comparison
    // with it is false.
    const Case cases[] = {
        {"whole texture", {0, 0, 64, 32}, {0, 0}, 100, true},
        {"inner rectangle", {8, 4, 16, 8}, {0.5f, 0.5f}, 100, true},
        {"pivot outside the rectangle is allowed", {0, 0, 8, 8}, {2.0f, -1.0f}, 100, true},
        {"empty", {0, 0, 0, 8}, {0, 0}, 100, false},
        {"reaches past the right edge", {60, 0, 8, 8}, {0, 0}, 100, false},
        {"reaches past the top", {0, 30, 8, 8}, {0, 0}, 100, false},
        {"negative origin", {-1, 0, 8, 8}, {0, 0}, 100, false},
        {"not finite", {0, 0, NAN, 8}, {0, 0}, 100, false},
        {"pivot not finite", {0, 0, 8, 8}, {INFINITY, 0}, 100, false},
        {"no pixels per unit", {0, 0, 8, 8}, {0, 0}, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sprite::create(tex, c.rect, c.pivot, c.ppu) != nullptr, c.ok) << c.what;
    EXPECT_FALSE(Sprite::create(nullptr, {0, 0, 1, 1}));
}

TEST(Sprite, RectangleCountsFromTheBottomAndMapsToScreenOrderUv) {
    auto tex = blank(64, 32);
    // The bottom-left quarter-width strip, 8 rows high: in stored (top-first) rows it is the
    // last 8 rows, so its v runs from 24/32 to 1.
    auto s = Sprite::create(tex, {0, 0, 32, 8}, {0, 0}, 16);
    ASSERT_TRUE(s);
    expect_near(s->uv().top_left, {0.0f, 0.75f});
    expect_near(s->uv().bottom_right, {0.5f, 1.0f});
    // 32 x 8 pixels at 16 per unit.
    expect_near(s->world_size(), {2.0f, 0.5f});
}

TEST(SpriteRenderer, QuadIsPlacedByThePivotAndCarriesTheRectangle) {
    Engine engine;
    RenderSystem& rs = engine.add_system<RenderSystem>(engine);
    GameObject& cam = engine.create_object("Camera");
    cam.transform().set_position({0, 0, -5});
    cam.add<Camera>();
    auto tex = blank(64, 32);
    auto s = Sprite::create(tex, {16, 8, 32, 16}, {0.5f, 1.0f}, 16); // 2 m x 1 m, pivot top-centre
    GameObject& mark = engine.create_object("Mark");
    mark.transform().set_position({0, 0.5f, 0});
    SpriteRenderer& r = mark.add<SpriteRenderer>(s);
    engine.step(1.0f / 60.0f);
    // A sprite is drawn with the transparent objects, with the sprite's texture.
    ASSERT_EQ(rs.last_views().size(), 1u);
    ASSERT_EQ(rs.last_views()[0].transparent.size(), 1u);
    EXPECT_EQ(rs.last_views()[0].transparent[0].texture, tex.get());
    EXPECT_TRUE(rs.last_views()[0].opaque.empty());
    const Mesh* quad = &r.quad();
    // Bounds are relative to the pivot, not the object, which stands at y = 0.5: half of 2 m on
    // either side, and the full 1 m below.
    EXPECT_NEAR(quad->bounds().min.x, -1.0f, 1e-5f);
    EXPECT_NEAR(quad->bounds().max.x, 1.0f, 1e-5f);
    EXPECT_NEAR(quad->bounds().min.y, -1.0f, 1e-5f);
    EXPECT_NEAR(quad->bounds().max.y, 0.0f, 1e-5f);
    // Mesh uv count v from the bottom like the rectangle: the bottom-left corner is (16, 8).
    float min_u = 1, min_v = 1, max_u = 0, max_v = 0;
    for (const Vec2& uv : quad->uvs()) {
        min_u = std::min(min_u, uv.x);
        min_v = std::min(min_v, uv.y);
        max_u = std::max(max_u, uv.x);
        max_v = std::max(max_v, uv.y);
    }
    // Across, 16/64 to 48/64; upwards, 8/32 to 24/32.
    EXPECT_NEAR(min_u, 0.25f, 1e-6f);
    EXPECT_NEAR(max_u, 0.75f, 1e-6f);
    EXPECT_NEAR(min_v, 0.25f, 1e-6f);
    EXPECT_NEAR(max_v, 0.75f, 1e-6f);

    // Flipping mirrors the texture coordinates, not the quad.
    const Vec2 left_uv = quad->uvs()[0];
    r.set_flip_x(true);
    engine.step(1.0f / 60.0f);
    // One minus u gives the opposite edge only because this rectangle is centred across the
    // texture: 0.25 and 0.75 add up to 1.
    EXPECT_NEAR(quad->uvs()[0].x, 1.0f - left_uv.x, 1e-6f);
    EXPECT_NEAR(quad->bounds().min.x, -1.0f, 1e-5f);
}

} // namespace
} // namespace siren

/*
 * Draws the damage pictures, the cracked glass and the checkpoint marks in code, with no image
 * files. Canvas is a pixel buffer in memory with y growing downward; the draw functions fill one
 * with shapes, which all end in blend, and the public functions turn the finished pixels into a
 * texture. Later shapes cover earlier ones, so the order of the draw calls is part of the picture.
 * Finished canvases are kept in function statics and must stay unchanged, since later calls read
 * them again.
 */
#include "content/screens/damage_pictures.h"

#include "platform/core/color.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace siren {

namespace {

// A small RGBA canvas with "over" blending, enough for flat shapes and lines.
struct Canvas {
    int w, h;
    // Four bytes for each pixel, row by row, colour not multiplied by alpha. Starts as all zero,
    // which is fully transparent.
    std::vector<std::uint8_t> px;
    Canvas(int width, int height)
        : w(width), h(height), px(static_cast<std::size_t>(width * height * 4), 0) {}

    // Pixels outside the canvas are dropped, so shapes may run over the edge. Half-transparent
    // white on an empty pixel: a = 0.5, da = 0, oa = 0.5, and dividing by oa gives the colour back
    // as 1, stored as 255 with alpha 128. With oa at 0 the division is skipped.
    void blend(int x, int y, Color c, float coverage = 1.0f) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        std::uint8_t* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
        const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
        const float da = static_cast<float>(p[3]) / 255.0f;
        const float oa = a + da * (1.0f - a);
        const float src[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i) {
            const float d = static_cast<float>(p[i]) / 255.0f;
            const float o = oa > 0.0f ? (src[i] * a + d * da * (1.0f - a)) / oa : 0.0f;
            p[i] = static_cast<std::uint8_t>(std::clamp(o, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
        p[3] = static_cast<std::uint8_t>(oa * 255.0f + 0.5f);
    }
    // Bounds are cut to whole pixels, and the right and bottom ones are exclusive: 128 to 133
    // fills five columns.
    void rect(float x0, float y0, float x1, float y1, Color c) {
        for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
            for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x)
                blend(x, y, c);
    }
    void disc(float cx, float cy, float r, Color c) {
        for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
            for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
                const float d = std::hypot(static_cast<float>(x) + 0.5f - cx,
                                           static_cast<float>(y) + 0.5f - cy);
                // Coverage fades over one pixel at the rim: 1 at half a pixel inside the radius,
                // 0.5 on it, 0 at half a pixel outside.
                blend(x, y, c, std::clamp(r - d + 0.5f, 0.0f, 1.0f));
            }
    }
    void line(float x0, float y0, float x1, float y1, float width, Color c) {
        const float len = std::hypot(x1 - x0, y1 - y0);
        // A disc about every half pixel. The minimum of 1 keeps the division below valid for a
        // line of no length. The discs overlap, so a translucent colour builds up to more than its
        // own alpha.
        const int steps = std::max(1, static_cast<int>(len * 2.0f));
        for (int i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width * 0.5f, c);
        }
    }
    // A quadrilateral, filled by testing each pixel against its edges (convex, either winding).
    void quad(const Vec2 (&p)[4], Color c) {
        float minx = p[0].x, maxx = p[0].x, miny = p[0].y, maxy = p[0].y;
        for (const Vec2& v : p)
            minx = std::min(minx, v.x), maxx = std::max(maxx, v.x), miny = std::min(miny, v.y),
            maxy = std::max(maxy, v.y);
        for (int y = static_cast<int>(miny); y <= static_cast<int>(maxy); ++y)
            for (int x = static_cast<int>(minx); x <= static_cast<int>(maxx); ++x) {
                const Vec2 q{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                int pos = 0, neg = 0;
                for (int i = 0; i < 4; ++i) {
                    const Vec2 a = p[i], b = p[(i + 1) % 4];
                    const float cr = (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
                    // A centre exactly on an edge counts for both signs, so it is inside under
                    // either winding.
                    pos += cr >= 0.0f;
                    neg += cr <= 0.0f;
                }
                if (pos == 4 || neg == 4) blend(x, y, c);
            }
    }
    ui::UiSprite sprite() const {
        auto texture = Texture::create_rgba(w, h, px);
        return ui::UiSprite{
            texture, {0.0f, 0.0f}, {1.0f, 1.0f}, {static_cast<float>(w), static_cast<float>(h)}};
    }
};

// A fixed sequence, so that the pictures are the same in every run.
struct Lcg {
    std::uint32_t s;
    float next() {
        // Unsigned overflow wraps and is part of the sequence. The top 24 bits fit a float
        // exactly, so the result is at least 0 and below 1.
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f;
    }
};

} // namespace

namespace {
Canvas draw_car(int state) {
    Canvas c(256, 128);
    const Color paint = state == 0   ? Color{0.95f, 0.95f, 0.97f, 1}
                        : state == 1 ? Color{0.86f, 0.84f, 0.8f, 1}
                                     : Color{0.42f, 0.38f, 0.35f, 1};
    const Color dark{0.08f, 0.08f, 0.1f, 1};
    const Color glass = state == 2 ? Color{0.2f, 0.2f, 0.22f, 1} : Color{0.25f, 0.45f, 0.65f, 1};
    // Added in full to the body's left corners only: the upper one goes from 58 to 64 while the
    // right side stays put.
    const float tilt = state == 2 ? 6.0f : 0.0f; // the wrecked car sags on a broken wheel
    // Body and cabin.
    const Vec2 body[4] = {{14, 58 + tilt}, {242, 58}, {244, 92}, {12, 92 + tilt}};
    c.quad(body, paint);
    const Vec2 cabin[4] = {{70, 58 + tilt * 0.7f}, {96, 30 + tilt * 0.7f}, {172, 30}, {196, 58}};
    c.quad(cabin, paint);
    const Vec2 window[4] = {{82, 56 + tilt * 0.7f}, {102, 36 + tilt * 0.7f}, {166, 36}, {184, 56}};
    c.quad(window, glass);
    c.rect(128, 34, 133, 58, paint);
    // The stripe and the light bar.
    c.rect(18, 70, 240, 78,
           state == 2 ? Color{0.18f, 0.2f, 0.3f, 1} : Color{0.08f, 0.22f, 0.62f, 1});
    c.rect(114, 22, 134, 30, Color{1.0f, 0.1f, 0.12f, state == 2 ? 0.4f : 1.0f});
    c.rect(134, 22, 154, 30, Color{0.12f, 0.35f, 1.0f, state == 2 ? 0.4f : 1.0f});
    // Wheels (the wrecked car has lost its front one).
    for (float x : {60.0f, 198.0f}) {
        if (state == 2 && x < 100.0f) continue;
        c.disc(x, 94, 19, dark);
        c.disc(x, 94, 9, Color{0.7f, 0.72f, 0.75f, 1});
    }
    if (state >= 1) {
        // Each damaged state has its own seed and so its own fixed dents. Taking one more number
        // anywhere shifts all that follow.
        Lcg r{state == 1 ? 7u : 11u};
        const int dents = state == 1 ? 6 : 10;
        for (int i = 0; i < dents; ++i) {
            const float x = 24.0f + r.next() * 200.0f, y = 60.0f + r.next() * 28.0f;
            c.disc(x, y, 5.0f + r.next() * 5.0f, Color{0.35f, 0.3f, 0.26f, 0.8f});
            c.line(x, y, x + (r.next() - 0.5f) * 34.0f, y + (r.next() - 0.5f) * 18.0f, 3.5f,
                   Color{0.2f, 0.17f, 0.15f, 0.95f});
        }
        // The front bumper hangs off.
        c.line(236, 90, 250, 104, 5.0f, dark);
        // A crack across the window.
        c.line(110, 38, 140, 52, 1.5f, Color{1, 1, 1, 0.9f});
        c.line(140, 52, 160, 40, 1.5f, Color{1, 1, 1, 0.9f});
    }
    if (state == 2) {
        // Smoke over the bonnet.
        for (int i = 0; i < 5; ++i)
            c.disc(226.0f - 6.0f * static_cast<float>(i), 46.0f - 8.0f * static_cast<float>(i),
                   8.0f + 2.5f * static_cast<float>(i), Color{0.3f, 0.3f, 0.32f, 0.55f});
        c.disc(232, 60, 7, Color{1.0f, 0.55f, 0.1f, 0.9f});
    }
    return c;
}

Canvas draw_cracked_glass() {
    Canvas c(640, 360);
    Lcg r{20261224u};
    const Vec2 impact{395.0f, 150.0f};
    const Color crack{1.0f, 1.0f, 1.0f, 0.85f};
    const Color shade{0.0f, 0.0f, 0.0f, 0.35f};
    // The crush at the point of impact.
    c.disc(impact.x, impact.y, 22, Color{1, 1, 1, 0.25f});
    c.disc(impact.x, impact.y, 9, Color{1, 1, 1, 0.6f});
    // Radial cracks that wander and fork toward the edges.
    const int rays = 14;
    std::vector<Vec2> rings[3];
    for (int i = 0; i < rays; ++i) {
        // Each ray starts within the first 0.6 of its own fourteenth of the circle, so the rays
        // are uneven but start in order around the point.
        float angle =
            (static_cast<float>(i) + r.next() * 0.6f) * 2.0f * kPi / static_cast<float>(rays);
        Vec2 p = impact;
        float width = 3.2f;
        for (int seg = 0; seg < 14; ++seg) {
            angle += (r.next() - 0.5f) * 0.5f;
            const float step = 22.0f + r.next() * 30.0f;
            const Vec2 q{p.x + std::cos(angle) * step, p.y + std::sin(angle) * step};
            // The shadow goes first, shifted by 1.5 and slightly wider, so that the white crack
            // lies on top of it.
            c.line(p.x + 1.5f, p.y + 1.5f, q.x + 1.5f, q.y + 1.5f, width + 1.0f, shade);
            c.line(p.x, p.y, q.x, q.y, width, crack);
            // The first three joints of each ray feed the rings. Steps are under 52 pixels, so no
            // ray can reach the break below before its third joint, and each ring gets 14 points
            // in ray order.
            if (seg < 3) rings[seg].push_back(q);
            if (seg > 1 && r.next() < 0.3f) {
                const float fork = angle + (r.next() < 0.5f ? -0.8f : 0.8f);
                c.line(q.x, q.y, q.x + std::cos(fork) * 40.0f, q.y + std::sin(fork) * 40.0f,
                       width * 0.6f, crack);
            }
            p = q;
            width = std::max(1.0f, width * 0.85f);
            // The segment that crossed the edge is already drawn, so the crack runs right up to
            // the border.
            if (p.x < -20 || p.y < -20 || p.x > 660 || p.y > 380) break;
        }
    }
    // Rings joining neighbouring cracks, the spider-web look.
    for (auto& ring : rings)
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
            c.line(a.x, a.y, b.x, b.y, 1.3f, Color{1, 1, 1, 0.6f});
        }
    return c;
}

Canvas draw_mark(bool passed) {
    Canvas c(128, 128);
    const Color ring = passed ? Color{0.15f, 0.85f, 0.35f, 1} : Color{1.0f, 0.85f, 0.2f, 1};
    c.disc(64, 64, 60, ring);
    // Covers the disc down to a rim of 60 - 48 = 12 pixels. Being translucent, it lets some ring
    // colour through: 15 percent when passed, half when open.
    c.disc(64, 64, 48, Color{0.05f, 0.07f, 0.12f, passed ? 0.85f : 0.5f});
    if (passed) {
        c.line(38, 66, 56, 86, 12, Color{1, 1, 1, 1});
        c.line(56, 86, 92, 42, 12, Color{1, 1, 1, 1});
    }
    return c;
}

// The pixels are drawn once per process; each call makes its own texture of them, so that
// every engine (and renderer) owns what it draws.
std::shared_ptr<Sprite> mark(bool passed) {
    static const Canvas open = draw_mark(false), done = draw_mark(true);
    const Canvas& c = passed ? done : open;
    auto texture = Texture::create_rgba(c.w, c.h, c.px);
    // The rectangle must match the 128 by 128 canvas of draw_mark.
    return Sprite::create(texture, {0.0f, 0.0f, 128.0f, 128.0f}, {0.5f, 0.5f}, 64.0f);
}
} // namespace

ui::UiSprite car_damage_picture(int state) {
    // All three are drawn on the first call, whichever state is asked for; a state outside 0 to 2
    // takes the nearest one.
    static const Canvas cars[3] = {draw_car(0), draw_car(1), draw_car(2)};
    return cars[std::clamp(state, 0, 2)].sprite();
}

ui::UiSprite cracked_glass_picture() {
    static const Canvas glass = draw_cracked_glass();
    return glass.sprite();
}

std::shared_ptr<Sprite> checkpoint_open_sprite() {
    return mark(false);
}
std::shared_ptr<Sprite> checkpoint_passed_sprite() {
    return mark(true);
}

} // namespace siren

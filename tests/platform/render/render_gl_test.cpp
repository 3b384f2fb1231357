// Screenshot tests: real frames drawn by the OpenGL backend on an offscreen EGL context (Mesa's
// software renderer here and in CI) and checked pixel by pixel.

#include "demo_scene.h"
#include "platform/render/offscreen_gl_context.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <png.h>

namespace siren {
namespace {

constexpr int kW = 160;
constexpr int kH = 120;
constexpr float kDt = 1.0f / 60.0f;

struct Rgb {
    int r, g, b;
    int luma() const { return (r * 2126 + g * 7152 + b * 722) / 10000; }
};

Rgb at(const PixelImage& img, int x, int y) {
    const auto p = img.at(x, y);
    return {p[0], p[1], p[2]};
}

std::string describe(Rgb c) {
    std::string out = "(";
    out += std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
    return out;
}

bool is_red(Rgb c) {
    return c.r > 80 && c.r > 2 * c.g && c.r > 2 * c.b;
}

std::shared_ptr<Texture> two_rows(Color top, Color bottom) {
    const std::uint32_t t = pack_rgba(top), b = pack_rgba(bottom);
    std::uint8_t px[16];
    std::memcpy(px + 0, &t, 4);
    std::memcpy(px + 4, &t, 4);
    std::memcpy(px + 8, &b, 4);
    std::memcpy(px + 12, &b, 4);
    return Texture::create_rgba(2, 2, px, TextureFilter::Nearest);
}

class GlRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_context = OffscreenGlContext::create(&s_error); }
    static void TearDownTestSuite() { s_context.reset(); }

    void SetUp() override {
        ASSERT_TRUE(s_context)
            << "cannot create an OpenGL 3.3 context for the screenshot tests: " << s_error
            << ". They need Mesa's EGL (packages libegl-mesa0 and libgl1-mesa-dri).";
        auto gl = create_gl_backend(engine.log());
        ASSERT_TRUE(gl.backend) << gl.error;
        rs = &engine.add_system<RenderSystem>(engine, std::move(gl.backend));
        rs->set_output_size(kW, kH);
    }

    /// Steps one frame and reads it back; fails the test on OpenGL errors.
    PixelImage frame() {
        engine.step(kDt);
        PixelImage img;
        EXPECT_TRUE(rs->read_pixels(img));
        EXPECT_EQ(rs->backend().stats().errors, 0) << "OpenGL errors while drawing";
        EXPECT_EQ(img.width, rs->output_width());
        EXPECT_EQ(img.height, rs->output_height());
        return img;
    }

    /// Where a world point lands in the picture, in pixels from the top-left corner.
    glm::ivec2 pixel_of(const Camera& cam, Vec3 world) const {
        const Vec3 vp = cam.world_to_viewport_point(world);
        return {static_cast<int>(vp.x * static_cast<float>(rs->output_width())),
                static_cast<int>((1.0f - vp.y) * static_cast<float>(rs->output_height()))};
    }

    GameObject& box(Vec3 position, Vec3 size, Color color, ShaderKind kind = ShaderKind::Lit) {
        return testkit::add_mesh(engine, "Box", make_box(size), Material::create(kind, color),
                                 position);
    }

    static std::unique_ptr<OffscreenGlContext> s_context;
    static std::string s_error;
    Engine engine;
    RenderSystem* rs = nullptr;
};

std::unique_ptr<OffscreenGlContext> GlRender::s_context;
std::string GlRender::s_error;

class GlRenderQuality : public GlRender, public ::testing::WithParamInterface<int> {};

TEST_P(GlRenderQuality, RedBoxAtTheCentreAndLeftRightUpDownKept) {
    engine.set_quality_level(GetParam());
    Camera& cam = testkit::add_camera(engine, {0, 0, 0}, {0, 0, 1});
    testkit::add_sun(engine);
    box({0, 0, 4}, {1, 1, 1}, {0.9f, 0.05f, 0.05f, 1});
    // Markers right of and above the centre: a mirrored conversion to OpenGL would swap them.
    box({1.4f, 0, 5}, {0.4f, 0.4f, 0.4f}, {0, 1, 0, 1}, ShaderKind::Unlit);
    box({0, 1.1f, 5}, {0.4f, 0.4f, 0.4f}, {0, 0, 1, 1}, ShaderKind::Unlit);
    const PixelImage img = frame();

    EXPECT_TRUE(is_red(at(img, kW / 2, kH / 2))) << describe(at(img, kW / 2, kH / 2));
    const glm::ivec2 right = pixel_of(cam, {1.4f, 0, 4.8f});
    const glm::ivec2 up = pixel_of(cam, {0, 1.1f, 4.8f});
    EXPECT_GT(right.x, kW / 2 + 20);
    EXPECT_LT(up.y, kH / 2 - 20);
    const Rgb g = at(img, right.x, right.y), b = at(img, up.x, up.y);
    EXPECT_TRUE(g.g > 200 && g.r < 40 && g.b < 40) << describe(g);
    EXPECT_TRUE(b.b > 200 && b.r < 40 && b.g < 40) << describe(b);
    // The corners show the sky: bluish, lighter at the horizon than at the top.
    const Rgb top = at(img, 2, 2), horizon = at(img, 2, kH / 2);
    EXPECT_GT(top.b, top.r) << describe(top);
    EXPECT_GT(horizon.luma(), top.luma());
    EXPECT_EQ(rs->stats().quality_level, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Levels, GlRenderQuality, ::testing::Values(0, 1, 2));

TEST_F(GlRender, LitBoxFacesDifferInBrightness) {
    Camera& cam = testkit::add_camera(engine, {-2.5f, 2.5f, -2.5f}, {0, 0, 0});
    // Down at 50 degrees and turned 30 degrees right: n.l is 0.77 on top, 0.56 on the -Z face
    // and 0.32 on the -X face.
    testkit::add_sun(engine, {50, 30, 0}).intensity = 1.0f;
    box({0, 0, 0}, {1.5f, 1.5f, 1.5f}, {0.8f, 0.8f, 0.8f, 1});
    const PixelImage img = frame();
    const glm::ivec2 top_px = pixel_of(cam, {0, 0.75f, 0});
    const glm::ivec2 front_px = pixel_of(cam, {0.2f, 0, -0.75f});
    const glm::ivec2 left_px = pixel_of(cam, {-0.75f, 0, 0.2f});
    const Rgb top = at(img, top_px.x, top_px.y), front = at(img, front_px.x, front_px.y),
              left = at(img, left_px.x, left_px.y);
    EXPECT_GT(top.luma(), front.luma() + 10) << describe(top) << " vs " << describe(front);
    EXPECT_GT(front.luma(), left.luma() + 10) << describe(front) << " vs " << describe(left);
}

TEST_F(GlRender, ShadowDarkensTheGroundBelowAnObjectWhenTheQualityHasShadows) {
    Camera& cam = testkit::add_camera(engine, {0, 3, -6}, {0, 0, 0});
    testkit::add_sun(engine, {90, 0, 0}); // straight down
    testkit::add_mesh(engine, "Ground", make_plane({40, 40}),
                      Material::create(ShaderKind::Lit, {0.7f, 0.7f, 0.7f, 1}), {0, 0, 0});
    box({0, 2, 0}, {1, 1, 1}, {0.2f, 0.4f, 0.9f, 1});
    const glm::ivec2 below = pixel_of(cam, {0, 0, 0});
    const glm::ivec2 beside = pixel_of(cam, {2.5f, 0, 0});

    engine.set_quality_level(1);
    PixelImage img = frame();
    EXPECT_LT(at(img, below.x, below.y).luma() * 10, at(img, beside.x, beside.y).luma() * 8)
        << describe(at(img, below.x, below.y)) << " vs " << describe(at(img, beside.x, beside.y));

    engine.set_quality_level(0);
    img = frame();
    EXPECT_NEAR(at(img, below.x, below.y).luma(), at(img, beside.x, beside.y).luma(), 6);
}

// Casters that stand still are kept in a layer of their own and copied into the map each
// frame before the moving ones are drawn: the picture must be the one drawing them all gives.
TEST_F(GlRender, StillCastersKeptInTheirLayerGiveTheSameShadowsAsDrawingAll) {
    auto build = [](Engine& e) {
        testkit::add_camera(e, {0, 5, -7}, {0, 0, 0});
        testkit::add_sun(e, {70, 20, 0});
        testkit::add_mesh(e, "Ground", make_plane({40, 40}),
                          Material::create(ShaderKind::Lit, {0.7f, 0.7f, 0.7f, 1}), {0, 0, 0});
        testkit::add_mesh(e, "Still", make_box({1, 1, 1}),
                          Material::create(ShaderKind::Lit, {0.2f, 0.4f, 0.9f, 1}),
                          {-1.5f, 1.5f, 0});
        return &testkit::add_mesh(e, "Moving", make_box({1, 1, 1}),
                                  Material::create(ShaderKind::Lit, {0.9f, 0.4f, 0.2f, 1}),
                                  {1.5f, 1.5f, 0})
                    .transform();
    };
    engine.set_quality_level(1);
    Transform* moving = build(engine);
    for (int i = 0; i < 40; ++i) {
        moving->set_position({1.5f + 0.01f * static_cast<float>(i % 2), 1.5f, 0});
        frame();
    }
    moving->set_position({1.0f, 1.5f, 0.5f});
    const PixelImage layered = frame();
    EXPECT_EQ(rs->backend().stats().shadow_draw_calls, 1) << "only the moving box drawn";

    // The same placement drawn in one go by a new renderer (nothing has stood still there).
    Engine fresh;
    auto gl = create_gl_backend(fresh.log());
    ASSERT_TRUE(gl.backend) << gl.error;
    RenderSystem& fresh_rs = fresh.add_system<RenderSystem>(fresh, std::move(gl.backend));
    fresh_rs.set_output_size(kW, kH);
    fresh.set_quality_level(1);
    build(fresh)->set_position({1.0f, 1.5f, 0.5f});
    fresh.step(kDt);
    PixelImage whole;
    ASSERT_TRUE(fresh_rs.read_pixels(whole));
    EXPECT_EQ(fresh_rs.backend().stats().shadow_draw_calls, 3);
    ASSERT_EQ(whole.rgba.size(), layered.rgba.size());
    EXPECT_TRUE(whole.rgba == layered.rgba) << "the kept layer changed the shadows";

    // A still caster that moves leaves the layer, which is drawn again without it.
    GameObject* still = engine.find("Still");
    ASSERT_NE(still, nullptr);
    still->transform().set_position({-1.5f, 1.5f, 3.0f});
    frame();
    EXPECT_EQ(rs->backend().stats().shadow_draw_calls, 3);
}

// Driving on, the map's centre steps along the road: the still casters' layer is then scrolled
// (what both placements share copied, the strips that came in drawn) instead of drawn again
// whole, and the shadows must be those of drawing every caster at the new placement.
TEST_F(GlRender, AScrolledStillLayerGivesTheShadowsOfDrawingAll) {
    struct Scene {
        Transform* camera;
        Transform* moving;
    };
    auto build = [](Engine& e) {
        Camera& cam = testkit::add_camera(e, {0, 4, -8}, {0, 0, 4});
        testkit::add_sun(e, {50, 30, 0});
        testkit::add_mesh(e, "Ground", make_plane({300, 300}),
                          Material::create(ShaderKind::Lit, {0.7f, 0.7f, 0.7f, 1}), {0, 0, 0});
        auto pillar = make_box({1, 3, 1});
        auto grey = Material::create(ShaderKind::Lit, {0.5f, 0.5f, 0.6f, 1});
        for (int i = 0; i < 30; ++i)
            testkit::add_mesh(e, "Pillar", pillar, grey,
                              {i % 2 ? 3.0f : -3.0f, 1.5f, static_cast<float>(i) * 4.0f});
        Transform& moving =
            testkit::add_mesh(e, "Moving", make_box({1, 1, 1}),
                              Material::create(ShaderKind::Lit, {0.9f, 0.4f, 0.2f, 1}), {0, 1, 0})
                .transform();
        return Scene{&cam.transform(), &moving};
    };
    engine.set_quality_level(1);
    const Scene scene = build(engine);
    const long long whole = 1024LL * 1024LL;
    int scrolls = 0;
    Vec3 eye{0, 4, -8};
    for (int i = 0; i < 120; ++i) {
        // The still casters settle first; then the camera drives on, the box with it.
        if (i >= 40) eye.z += 0.5f;
        scene.camera->set_position(eye);
        scene.moving->set_position({0.01f * static_cast<float>(i % 2), 1, eye.z + 8.0f});
        frame();
        const long long drawn = rs->backend().stats().shadow_layer_texels;
        if (drawn > 0 && drawn < whole / 4) ++scrolls;
    }
    EXPECT_GE(scrolls, 3) << "the layer was drawn again whole instead of scrolled";
    const PixelImage scrolled = frame();

    Engine fresh;
    auto gl = create_gl_backend(fresh.log());
    ASSERT_TRUE(gl.backend) << gl.error;
    RenderSystem& fresh_rs = fresh.add_system<RenderSystem>(fresh, std::move(gl.backend));
    fresh_rs.set_output_size(kW, kH);
    fresh.set_quality_level(1);
    const Scene again = build(fresh);
    again.camera->set_position(eye);
    again.moving->set_position({0.01f, 1, eye.z + 8.0f}); // where the last frame left it
    fresh.step(kDt);
    PixelImage whole_map;
    ASSERT_TRUE(fresh_rs.read_pixels(whole_map));
    EXPECT_EQ(fresh_rs.backend().stats().shadow_layer_texels, 0) << "nothing has stood still";
    ASSERT_EQ(whole_map.rgba.size(), scrolled.rgba.size());
    int off = 0;
    for (std::size_t i = 0; i < scrolled.rgba.size(); ++i)
        if (scrolled.rgba[i] != whole_map.rgba[i]) ++off;
    EXPECT_EQ(off, 0) << "bytes that differ from the map drawn whole";
}

// Flat faces lit at their vertices must give the picture lighting every pixel gives: the
// demo scene (flat boxes and a wedge, a rounded car and a shiny ball, a 400 m ground whose
// triangles are split for the fog, shadows, linear fog) both ways, pixel by pixel.
TEST_F(GlRender, VertexLightingGivesThePictureOfPixelLighting) {
    auto draw = [](bool vertex_lighting, int quality, BackendStats& stats) {
        Engine e;
        GlBackendSettings settings;
        settings.vertex_lighting = vertex_lighting;
        auto gl = create_gl_backend(e.log(), settings);
        EXPECT_TRUE(gl.backend) << gl.error;
        RenderSystem& r = e.add_system<RenderSystem>(e, std::move(gl.backend));
        r.set_output_size(320, 180);
        r.settings().fog_mode = FogMode::Linear;
        r.settings().fog_start = 15.0f;
        r.settings().fog_end = 220.0f;
        testkit::add_camera(e, {6.0f, 5.0f, -8.0f}, {0.0f, 0.5f, 12.0f});
        testkit::add_sun(e);
        testkit::build_demo_scene(e);
        e.set_quality_level(quality);
        e.step(kDt);
        PixelImage img;
        EXPECT_TRUE(r.read_pixels(img));
        stats = r.backend().stats();
        return img;
    };
    for (int quality : {0, 1, 2}) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        BackendStats per_pixel{}, per_vertex{};
        const PixelImage a = draw(false, quality, per_pixel);
        const PixelImage b = draw(true, quality, per_vertex);
        EXPECT_EQ(per_pixel.vertex_lit_draw_calls, 0);
        // The boxes, the road, the wedge and the ground; the car's curved shiny body and the
        // ball stay lit per pixel.
        EXPECT_GE(per_vertex.vertex_lit_draw_calls, per_vertex.draw_calls - 4);
        EXPECT_LT(per_vertex.vertex_lit_draw_calls, per_vertex.draw_calls);
        EXPECT_EQ(per_vertex.errors, 0);
        ASSERT_EQ(a.rgba.size(), b.rgba.size());
        long long total = 0;
        int off = 0;
        const std::size_t pixels = a.rgba.size() / 4;
        for (std::size_t i = 0; i < pixels; ++i) {
            int d = 0;
            for (std::size_t k = 0; k < 3; ++k)
                d = std::max(d, std::abs(int{a.rgba[4 * i + k]} - int{b.rgba[4 * i + k]}));
            total += d;
            if (d > 8) ++off;
        }
        // The rounded cabin (curved but rough) lit at its vertices differs in a few pixels.
        EXPECT_LT(static_cast<double>(total) / static_cast<double>(pixels), 0.1);
        EXPECT_LT(off, static_cast<int>(pixels / 1000)) << "pixels more than 8/255 off";
    }
}

// Copies of one mesh (a highway's traffic, the rain) go in one instanced draw each: the picture
// must be the one a draw per copy gives, with each copy's own placement, size and colour, at
// every quality level (shadows cast and received, four lookups at the highest).
TEST_F(GlRender, InstancedCopiesGiveThePictureOfADrawEach) {
    auto draw = [](bool instancing, int quality, BackendStats& stats) {
        Engine e;
        GlBackendSettings settings;
        settings.instancing = instancing;
        auto gl = create_gl_backend(e.log(), settings);
        EXPECT_TRUE(gl.backend) << gl.error;
        RenderSystem& r = e.add_system<RenderSystem>(e, std::move(gl.backend));
        r.set_output_size(kW, kH);
        testkit::add_camera(e, {0, 6, -9}, {0, 0, 4});
        testkit::add_sun(e);
        testkit::add_mesh(e, "Ground", make_plane({60, 60}),
                          Material::create(ShaderKind::Lit, {0.6f, 0.6f, 0.6f, 1}), {0, 0, 0});
        auto cube = make_box({1, 1, 1});
        auto ball = make_sphere(0.5f, 12, 8);
        auto paint = Material::create(ShaderKind::Lit, {0.9f, 0.9f, 0.9f, 1});
        paint->set_smoothness(0.4f);
        // Each copy with a material of its own of one kind (a traffic car's paint).
        auto colour = [](int i) {
            const Color c[] = {{1, 0.2f, 0.2f, 1}, {0.2f, 1, 0.2f, 1}, {0.3f, 0.3f, 1, 1}};
            auto m = Material::create(ShaderKind::Lit, c[i % 3]);
            m->set_smoothness(0.4f);
            return m;
        };
        for (int i = 0; i < 9; ++i) {
            const float x = static_cast<float>(i % 3) * 3.0f - 3.0f;
            const float z = static_cast<float>(i / 3) * 3.0f;
            GameObject& c =
                testkit::add_mesh(e, "Cube", cube, i < 3 ? paint : colour(i), {x, 0.8f, z},
                                  {0.0f, 20.0f * static_cast<float>(i), 0.0f});
            c.transform().set_local_scale(Vec3(0.6f + 0.15f * static_cast<float>(i % 4)));
            testkit::add_mesh(e, "Ball", ball, colour(i + 1), {x + 1.0f, 1.8f, z});
        }
        // Stretched along one axis: its normals need the inverse transpose, drawn on its own.
        testkit::add_mesh(e, "Slab", cube, paint, {4.5f, 0.5f, 2.0f})
            .transform()
            .set_local_scale({0.5f, 1.0f, 3.0f});
        e.set_quality_level(quality);
        e.step(kDt);
        e.step(kDt);
        PixelImage img;
        EXPECT_TRUE(r.read_pixels(img));
        stats = r.backend().stats();
        return img;
    };
    for (int quality : {0, 1, 2}) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        BackendStats each{}, instanced{};
        const PixelImage a = draw(false, quality, each);
        const PixelImage b = draw(true, quality, instanced);
        EXPECT_EQ(each.instanced_draw_calls, 0);
        EXPECT_EQ(instanced.instanced_draw_calls, 2) << "the cubes and the balls";
        EXPECT_EQ(instanced.instanced_items, 18);
        EXPECT_EQ(instanced.draw_calls, each.draw_calls - 16);
        if (quality > 0) {
            EXPECT_LT(instanced.shadow_draw_calls, each.shadow_draw_calls);
        }
        EXPECT_EQ(instanced.errors, 0);
        ASSERT_EQ(a.rgba.size(), b.rgba.size());
        int off = 0;
        for (std::size_t i = 0; i < a.rgba.size(); i += 4)
            for (std::size_t k = 0; k < 3; ++k)
                if (std::abs(int{a.rgba[i + k]} - int{b.rgba[i + k]}) > 2) {
                    ++off;
                    break;
                }
        EXPECT_EQ(off, 0) << "pixels that differ";
    }
}

TEST_F(GlRender, FogFadesDistantObjectsTowardTheFogColour) {
    testkit::add_camera(engine, {0, 0, 0}, {0, 0, 1});
    rs->settings().fog_mode = FogMode::Linear;
    rs->settings().fog_start = 10;
    rs->settings().fog_end = 300;
    rs->settings().fog_color = {0.5f, 0.5f, 0.5f, 1};
    box({-1.5f, 0, 6}, {1, 1, 1}, {1, 0, 0, 1}, ShaderKind::Unlit);
    box({60, 0, 250}, {60, 60, 1}, {1, 0, 0, 1}, ShaderKind::Unlit);
    const PixelImage img = frame();
    const Rgb near = at(img, kW / 2 - 30, kH / 2);
    const Rgb far = at(img, kW / 2 + 20, kH / 2);
    EXPECT_TRUE(is_red(near)) << describe(near);
    EXPECT_GT(far.g, 100) << "mostly fog: " << describe(far);
    EXPECT_GT(far.r, far.g) << "still some red: " << describe(far);
}

TEST_F(GlRender, MeshAndMaterialChangesShowInTheNextFrame) {
    testkit::add_camera(engine, {0, 0, 0}, {0, 0, 1});
    GameObject& b = box({0, 0, 4}, {1, 1, 1}, {1, 0, 0, 1}, ShaderKind::Unlit);
    EXPECT_TRUE(is_red(at(frame(), kW / 2, kH / 2)));

    MeshRenderer& r = *b.get<MeshRenderer>();
    r.material()->set_color({0, 1, 0, 1});
    Rgb c = at(frame(), kW / 2, kH / 2);
    EXPECT_TRUE(c.g > 200 && c.r < 30) << describe(c);

    // Moving the vertices (not the object) must upload the mesh again.
    std::vector<Vec3> moved = r.mesh()->positions();
    for (Vec3& p : moved)
        p.x += 5.0f;
    r.mesh()->set_positions(moved);
    c = at(frame(), kW / 2, kH / 2);
    EXPECT_FALSE(c.g > 200 && c.r < 30) << "the box should have left the centre: " << describe(c);
}

// A mesh out of sight for longer than any sweep keeps its upload (a highway's scenery further
// on, a car behind the camera: uploading those again would cost a frame each time they come
// back); the upload of one that died is released.
TEST_F(GlRender, AMeshOutOfSightKeepsItsUploadAndOneThatDiedIsReleased) {
    Camera& camera = testkit::add_camera(engine, {0, 0, 0}, {0, 0, 1});
    // A frame that changes nothing is not drawn again: the camera sways a little every step.
    int steps = 0;
    auto drawn_step = [&] {
        const float sway = (++steps % 2 == 0) ? 0.001f : -0.001f;
        camera.transform().set_local_position({sway, 0, 0});
        engine.step(kDt);
    };
    GameObject& kept = box({0, 0, 4}, {1, 1, 1}, {1, 0, 0, 1}, ShaderKind::Unlit);
    GameObject& gone = box({0, 0, 6}, {3, 3, 1}, {0, 1, 0, 1}, ShaderKind::Unlit);
    frame();
    const int resident = rs->backend().stats().resident_meshes;
    EXPECT_GE(resident, 2);
    kept.set_active(false);
    int uploads = 0;
    const std::uint64_t frames_before = rs->backend().stats().frames;
    for (int i = 0; i < 1000; ++i) {
        drawn_step();
        uploads += rs->backend().stats().uploads;
    }
    ASSERT_GE(rs->backend().stats().frames, frames_before + 1000) << "every step drawn";
    EXPECT_EQ(uploads, 0);
    kept.set_active(true);
    EXPECT_TRUE(is_red(at(frame(), kW / 2, kH / 2)));
    EXPECT_EQ(rs->backend().stats().uploads, 0) << "the mesh that came back was uploaded again";

    const std::weak_ptr<Mesh> gone_mesh = gone.get<MeshRenderer>()->mesh();
    engine.destroy(gone);
    for (int i = 0; i < 240; ++i)
        drawn_step();
    ASSERT_TRUE(gone_mesh.expired());
    EXPECT_EQ(rs->backend().stats().resident_meshes, resident - 1);
    // A new mesh, wherever the old one lived, is uploaded as itself.
    GameObject& moved = box({0, 0, 4}, {1, 1, 1}, {0, 0, 1, 1}, ShaderKind::Unlit);
    kept.set_active(false);
    const Rgb c = at(frame(), kW / 2, kH / 2);
    EXPECT_TRUE(c.b > 200 && c.r < 30) << describe(c);
    EXPECT_GE(rs->backend().stats().uploads, 1);
    (void)moved;
}

// A mesh behind the camera is uploaded ahead within a few frames: turning toward it draws it
// without an upload in that frame.
TEST_F(GlRender, AMeshOutOfSightIsUploadedAheadAndDrawnWithoutAnUploadWhenItComesIntoView) {
    Camera& camera = testkit::add_camera(engine, {0, 0, 0}, {0, 0, 1});
    box({0, 0, 4}, {1, 1, 1}, {0, 0, 1, 1}, ShaderKind::Unlit);
    box({0, 0, -4}, {1, 1, 1}, {1, 0, 0, 1}, ShaderKind::Unlit);
    frame();
    EXPECT_EQ(rs->stats().culled, 1);
    for (int i = 0; i < 4; ++i) {
        camera.transform().set_local_position({(i % 2 == 0) ? 0.001f : -0.001f, 0, 0});
        frame();
    }
    EXPECT_EQ(rs->backend().stats().resident_meshes, 2) << "the box behind was uploaded ahead";
    camera.transform().set_local_euler_angles({0, 180, 0});
    EXPECT_TRUE(is_red(at(frame(), kW / 2, kH / 2)));
    EXPECT_EQ(rs->backend().stats().uploads, 0);
}

TEST_F(GlRender, SpriteShowsItsPictureUprightAndItsRectangle) {
    Camera& cam = testkit::add_camera(engine, {0, 0, 0}, {0, 0, 1});
    cam.clear = CameraClear::SolidColor;
    cam.background = Color::black();
    auto tex = two_rows({1, 0, 0, 1}, {0, 0, 1, 1}); // top row red, bottom row blue
    GameObject& whole = engine.create_object("Whole");
    whole.transform().set_position({-1.2f, 0, 4});
    whole.add<SpriteRenderer>(Sprite::create(tex, {0, 0, 2, 2}, {0.5f, 0.5f}, 2.0f));
    // The rectangle (0, 0, 2, 1) is the bottom row only.
    GameObject& bottom = engine.create_object("Bottom");
    bottom.transform().set_position({1.2f, 0, 4});
    bottom.add<SpriteRenderer>(Sprite::create(tex, {0, 0, 2, 1}, {0.5f, 0.5f}, 1.0f));
    const PixelImage img = frame();

    const glm::ivec2 upper = pixel_of(cam, {-1.2f, 0.3f, 4});
    const glm::ivec2 lower = pixel_of(cam, {-1.2f, -0.3f, 4});
    const Rgb u = at(img, upper.x, upper.y), l = at(img, lower.x, lower.y);
    EXPECT_TRUE(u.r > 200 && u.b < 40) << "upper half " << describe(u);
    EXPECT_TRUE(l.b > 200 && l.r < 40) << "lower half " << describe(l);
    const glm::ivec2 strip = pixel_of(cam, {1.2f, 0.2f, 4});
    const Rgb s = at(img, strip.x, strip.y);
    EXPECT_TRUE(s.b > 200 && s.r < 40) << describe(s);
}

// A picture swapped in later (a checkpoint's passed mark) goes up ahead when the scene says it
// will be shown: the frame that first shows it does not upload it.
TEST_F(GlRender, APictureToBeShownLaterIsUploadedAheadAndShownWithoutAnUpload) {
    Camera& cam = testkit::add_camera(engine, {0, 0, 0}, {0, 0, 1});
    cam.clear = CameraClear::SolidColor;
    cam.background = Color::black();
    auto red = two_rows({1, 0, 0, 1}, {1, 0, 0, 1});
    auto blue = two_rows({0, 0, 1, 1}, {0, 0, 1, 1});
    GameObject& mark = engine.create_object("Mark");
    mark.transform().set_position({0, 0, 4});
    auto& sprite = mark.add<SpriteRenderer>(Sprite::create(red, {0, 0, 2, 2}, {0.5f, 0.5f}, 1.0f));
    rs->upload_ahead(blue);
    rs->upload_ahead(blue); // offered once however often it is asked for
    EXPECT_TRUE(is_red(at(frame(), kW / 2, kH / 2)));
    sprite.set_sprite(Sprite::create(blue, {0, 0, 2, 2}, {0.5f, 0.5f}, 1.0f));
    const Rgb c = at(frame(), kW / 2, kH / 2);
    EXPECT_TRUE(c.b > 200 && c.r < 40) << describe(c);
    // Only the quad's new corners go up in that frame (two uploads without the picture ahead).
    EXPECT_EQ(rs->backend().stats().uploads, 1);
}

TEST_F(GlRender, OverlayQuadsLandWhereTheySayClippedAndScaled) {
    // No camera: the 3D picture is black and only the overlays show.
    DrawList2D list;
    list.add_rect({20, 10}, {60, 40}, pack_rgba({0, 1, 0, 1}));
    list.add_rect({80, 60}, {140, 100}, pack_rgba({1, 1, 0, 1}), nullptr, {0, 0}, {1, 1},
                  {80, 60, 110, 100});
    auto tex = two_rows({1, 0, 0, 1}, {0, 0, 1, 1});
    list.add_rect({120, 0}, {160, 40}, pack_rgba({1, 1, 1, 1}), tex.get());
    rs->submit_overlay(list);
    DrawList2D half;
    half.display_size = {80, 60}; // drawn over the 160 x 120 output: doubled
    half.add_rect({0, 50}, {10, 60}, pack_rgba({1, 0, 1, 0.5f}));
    rs->submit_overlay(half);
    const PixelImage img = frame();

    struct Probe {
        int x, y;
        Rgb expected;
    };
    const Probe probes[] = {
        {40, 25, {0, 255, 0}},    {19, 25, {0, 0, 0}},   {61, 25, {0, 0, 0}},
        {40, 9, {0, 0, 0}},       {40, 41, {0, 0, 0}},   {95, 80, {255, 255, 0}},
        {125, 80, {0, 0, 0}},     {140, 5, {255, 0, 0}}, {140, 35, {0, 0, 255}},
        {10, 110, {128, 0, 128}}, {25, 110, {0, 0, 0}},
    };
    for (const Probe& p : probes) {
        const Rgb c = at(img, p.x, p.y);
        EXPECT_NEAR(c.r, p.expected.r, 2) << p.x << "," << p.y << " " << describe(c);
        EXPECT_NEAR(c.g, p.expected.g, 2) << p.x << "," << p.y << " " << describe(c);
        EXPECT_NEAR(c.b, p.expected.b, 2) << p.x << "," << p.y << " " << describe(c);
    }
    EXPECT_EQ(rs->backend().stats().overlay_draw_calls, 4);
}

TEST_F(GlRender, CoverageTextureDrawsWhiteOfItsAlphaTintedByTheVertexColour) {
    // One byte a pixel, as the font atlas is kept: left column opaque, right one at half.
    const std::uint8_t alpha[4] = {255, 128, 255, 128};
    auto mask = Texture::create_alpha(2, 2, alpha, TextureFilter::Nearest);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->format(), TextureFormat::Alpha8);
    EXPECT_FALSE(Texture::create_alpha(2, 2, std::span(alpha, 3)));
    EXPECT_FALSE(Texture::create_alpha(0, 4, alpha));
    DrawList2D list;
    list.add_rect({0, 0}, {40, 40}, pack_rgba({1, 1, 1, 1}), mask.get());
    list.add_rect({80, 0}, {120, 40}, pack_rgba({0, 1, 1, 1}), mask.get());
    rs->submit_overlay(list);
    const PixelImage img = frame();

    struct Probe {
        int x, y;
        Rgb expected;
    };
    const Probe probes[] = {
        {10, 20, {255, 255, 255}}, {30, 20, {128, 128, 128}}, // white text, full and half
        {90, 20, {0, 255, 255}},   {110, 20, {0, 128, 128}},  // tinted by the vertex colour
        {60, 20, {0, 0, 0}},
    };
    for (const Probe& p : probes) {
        const Rgb c = at(img, p.x, p.y);
        EXPECT_NEAR(c.r, p.expected.r, 3) << p.x << "," << p.y << " " << describe(c);
        EXPECT_NEAR(c.g, p.expected.g, 3) << p.x << "," << p.y << " " << describe(c);
        EXPECT_NEAR(c.b, p.expected.b, 3) << p.x << "," << p.y << " " << describe(c);
    }
}

TEST_F(GlRender, OverlayCommandOutsideItsListsIsSkipped) {
    DrawList2D list;
    list.add_rect({0, 0}, {10, 10}, pack_rgba({1, 1, 1, 1}));
    list.commands.back().index_count = 600; // more indices than the list has
    rs->submit_overlay(list);
    frame();
    EXPECT_EQ(rs->backend().stats().skipped, 1);
    EXPECT_TRUE(engine.log().contains("overlay command reaches outside its lists"));
}

TEST_F(GlRender, DemoSceneScreenshotIsWrittenAsPng) {
    rs->set_output_size(320, 180);
    const int renderers = testkit::build_demo_scene(engine);
    testkit::add_camera(engine, {3.0f, 4.5f, -6.0f}, {0.0f, 1.0f, 8.0f});
    testkit::add_sun(engine);
    const PixelImage img = frame();
    EXPECT_EQ(rs->stats().renderers, renderers);
    EXPECT_GT(rs->stats().shadow_casters, 0);

    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "siren_render";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "demo.png").string();
    std::string error;
    ASSERT_TRUE(rs->save_png(path, &error)) << error;

    // Read it back with libpng: the file holds exactly the frame's pixels.
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str())) << png.message;
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> decoded(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, decoded.data(), 0, nullptr)) << png.message;
    EXPECT_EQ(static_cast<int>(png.width), 320);
    EXPECT_EQ(static_cast<int>(png.height), 180);
    EXPECT_TRUE(decoded == img.rgba);

    EXPECT_FALSE(rs->save_png((dir / "missing" / "demo.png").string(), &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir / "missing" / "demo.png.partial"));
}

} // namespace
} // namespace siren

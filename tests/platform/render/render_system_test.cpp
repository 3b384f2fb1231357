/*
 * Checks what the render system decides to draw, without a GPU: which objects and cameras pass, in
 * what order, with which shadow settings, and when a frame or shadow map can be reused. A typical
 * test builds a small scene in the fixture's engine, runs a step, then reads the per-camera lists,
 * the counters and the log that the step left behind. The null backend draws nothing but counts
 * what it is handed, so its numbers show what a real one would have received. Results describe the
 * latest rendered frame, so a change to the scene has to be followed by a step before it is
 * checked.
 */
#include "platform/render/mesh_builders.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "support/expect_near.h"

#include <functional>
#include <gtest/gtest.h>

namespace siren {
namespace {

constexpr float kDt = 1.0f / 60.0f;

using testkit::expect_near;

/// A headless engine with the null backend and a camera at the origin looking along +Z.
class RenderScene : public ::testing::Test {
protected:
    // Runs after the member initialisers, so the render system already exists when this camera is
    // added. The far clip of 100 is a fixed part of the scene: the culling test puts a box at 150
    // to lie beyond it.
    RenderScene() {
        GameObject& cam = engine.create_object("Main Camera");
        cam.set_tag("MainCamera");
        camera = &cam.add<Camera>();
        camera->far_clip = 100.0f;
    }

    // Without a material the box shares the fixture's opaque one, so changing that material's
    // colour changes the other boxes made this way too. The returned reference lets a test alter
    // the renderer before the next step.
    MeshRenderer& box(const char* name, Vec3 position, std::shared_ptr<Material> m = nullptr) {
        GameObject& o = engine.create_object(name);
        o.transform().set_position(position);
        return o.add<MeshRenderer>(cube, m ? m : opaque);
    }
    // The light is pitched 60 degrees down and turned 30 degrees. Suns made here point the same
    // way, so tests with two of them tell them apart by intensity.
    Light& sun(float intensity = 1.0f) {
        GameObject& o = engine.create_object("Sun");
        o.transform().set_euler_angles({60, 30, 0});
        Light& l = o.add<Light>();
        l.intensity = intensity;
        return l;
    }
    // Valid only after a step that produced more than i views; the index is not checked here.
    // Tests that change the number of cameras check the view count first.
    const ViewData& view(std::size_t i = 0) { return rs.last_views()[i]; }

    // Must stay declared before rs: members are initialised in declaration order, and rs is
    // created inside this engine.
    Engine engine;
    RenderSystem& rs = engine.add_system<RenderSystem>(engine);
    Camera* camera = nullptr;
    std::shared_ptr<Mesh> cube = make_box({1, 1, 1});
    std::shared_ptr<Material> opaque = Material::create(ShaderKind::Lit, {1, 0, 0, 1});
    // The blend mode is set explicitly beside the alpha of 0.5. Tests rely on this material to
    // land in the transparent list and to throw no shadow.
    std::shared_ptr<Material> glass = [] {
        auto m = Material::create(ShaderKind::Lit, {1, 1, 1, 0.5f});
        m->set_blend_mode(BlendMode::Transparent);
        return m;
    }();
};

// One box per way of being in or out of view. The unit box at z = 0.5 reaches from 0 to 1, so it
// crosses the near plane and must be kept although part of it lies in front of that plane. The one
// at x = 40, z = 10 is about 76 degrees off the view axis.
TEST_F(RenderScene, CullsWhatNoCameraSees) {
    struct Case {
        const char* name;
        Vec3 position;
        bool seen;
    };
    const Case cases[] = {
        {"ahead", {0, 0, 10}, true},
        {"ahead and right, inside the view", {5, 0, 10}, true},
        {"behind", {0, 0, -10}, false},
        {"far to the right", {40, 0, 10}, false},
        {"beyond the far clip", {0, 0, 150}, false},
        {"straddling the near clip", {0, 0, 0.5f}, true},
    };
    std::vector<MeshRenderer*> renderers;
    for (const Case& c : cases)
        renderers.push_back(&box(c.name, c.position));
    engine.step(kDt);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(renderers[i]->is_visible(), cases[i].seen) << cases[i].name;
    // Three seen and three culled add up to the six considered: culled boxes still count as
    // renderers, unlike the disabled or mesh-less ones in the next test.
    EXPECT_EQ(rs.stats().renderers, 6);
    EXPECT_EQ(rs.stats().visible, 3);
    EXPECT_EQ(rs.stats().culled, 3);
    EXPECT_EQ(rs.stats().opaque, 3);
    EXPECT_EQ(rs.backend().stats().draw_calls, 3) << "the null backend counts what it is given";
}

// The boxes share one spot in full view, so culling cannot be what removes them. Each of the four
// left out fails for a different reason: disabled, inactive object, null mesh, destroyed object.
TEST_F(RenderScene, OnlyActiveEnabledRenderersWithAMeshAreDrawn) {
    MeshRenderer& shown = box("Shown", {0, 0, 5});
    MeshRenderer& disabled = box("Disabled", {0, 0, 5});
    disabled.set_enabled(false);
    box("Inactive", {0, 0, 5}).game_object().set_active(false);
    MeshRenderer& no_mesh = box("NoMesh", {0, 0, 5});
    no_mesh.set_mesh(nullptr);
    MeshRenderer& destroyed = box("Destroyed", {0, 0, 5});
    engine.destroy(destroyed.game_object());
    engine.step(kDt);
    EXPECT_EQ(rs.stats().renderers, 1);
    ASSERT_EQ(view().opaque.size(), 1u);
    EXPECT_EQ(view().opaque[0].id, shown.id());

    // Enabling again brings it back; an inactive parent hides the whole subtree.
    disabled.set_enabled(true);
    engine.step(kDt);
    EXPECT_EQ(rs.stats().renderers, 2);
    // The count falls from 2 to 1 because the box under the parent drops out while the re-enabled
    // one stays. The child's own active flag is not touched.
    GameObject& parent = engine.create_object("Parent");
    shown.transform().set_parent(&parent.transform());
    parent.set_active(false);
    engine.step(kDt);
    EXPECT_EQ(rs.stats().renderers, 1);
}

// Uses a second engine so that the order can be reversed: camera and box exist first, the render
// system comes last. It has to pick up components already in the scene, not just those added after
// it.
TEST_F(RenderScene, RenderersMadeBeforeTheSystemAreFound) {
    Engine other;
    GameObject& cam = other.create_object("Camera");
    cam.add<Camera>();
    GameObject& o = other.create_object("Box");
    o.transform().set_position({0, 0, 5});
    o.add<MeshRenderer>(cube, opaque);
    RenderSystem& late = other.add_system<RenderSystem>(other);
    other.step(kDt);
    EXPECT_EQ(late.stats().renderers, 1);
    EXPECT_EQ(late.stats().views, 1);
}

TEST_F(RenderScene, InvalidMeshIsSkippedWithOneWarning) {
    // Three positions allow indices 0 to 2, so the 7 points past the end of the vertex array.
    // Drawing it would read outside the mesh.
    auto broken = Mesh::create("Broken");
    const Vec3 pos[3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    const std::uint32_t idx[3] = {0, 1, 7};
    broken->set_positions(pos);
    broken->set_indices(idx);
    box("Bad", {0, 0, 5}).set_mesh(broken);
    engine.step(kDt);
    // The second step meets the same broken mesh again; the count of one below shows the warning
    // is not repeated per frame.
    engine.step(kDt);
    EXPECT_EQ(rs.stats().renderers, 0);
    EXPECT_EQ(
        engine.log().count(
            "render: mesh 'Broken' on 'Bad' has inconsistent vertex arrays or indices; not drawn"),
        1u);
}

// Comparisons with NaN are false, so such an object could neither be culled nor sorted by distance
// reliably. It is dropped with a log line and its neighbours are still drawn. A camera placed at
// NaN loses its whole view, which leaves no views at all here.
TEST_F(RenderScene, ObjectPlacedAtNaNIsLeftOut) {
    box("Fine", {0, 0, 5});
    box("Broken", {0, 0, 6}).transform().set_position({NAN, 0, 6});
    box("AlsoFine", {0, 0, 7});
    engine.step(kDt);
    EXPECT_EQ(rs.stats().renderers, 2);
    EXPECT_TRUE(engine.log().contains("'Broken' has a placement that is not finite"));

    camera->transform().set_position({0, NAN, 0});
    engine.step(kDt);
    EXPECT_EQ(rs.stats().views, 0);
    EXPECT_TRUE(engine.log().contains("camera 'Main Camera' has a placement that is not finite"));
}

// Transparent surfaces blend over what is already there, so the far ones go first; opaque ones go
// near to far so that hidden pixels fail the depth test early. The boxes are created out of order,
// so creation order alone cannot pass.
TEST_F(RenderScene, OpaqueFrontToBackTransparentBackToFront) {
    box("Mid", {0, 0, 20});
    box("Near", {0, 0, 10});
    box("Far", {0, 0, 30});
    box("GlassNear", {1, 0, 10}, glass);
    box("GlassFar", {1, 0, 30}, glass);
    // At 40 it is the farthest glass box and would be drawn first by distance alone. Sorting order
    // 1 outranks distance and moves it to the end.
    MeshRenderer& on_top = box("GlassOnTop", {1, 0, 40}, glass);
    on_top.set_sorting_order(1);
    engine.step(kDt);
    ASSERT_EQ(view().opaque.size(), 3u);
    EXPECT_NEAR(view().opaque[0].distance, 10.0f, 1e-4f);
    EXPECT_NEAR(view().opaque[1].distance, 20.0f, 1e-4f);
    EXPECT_NEAR(view().opaque[2].distance, 30.0f, 1e-4f);
    ASSERT_EQ(view().transparent.size(), 3u);
    EXPECT_NEAR(view().transparent[0].distance, 30.0f, 1e-4f);
    // The distance is depth along the view direction, not the straight line to the centre: this
    // box is at (1, 0, 10), which is about 10.05 away in a straight line but 10 deep.
    EXPECT_NEAR(view().transparent[1].distance, 10.0f, 1e-4f);
    EXPECT_EQ(view().transparent[2].id, on_top.id()) << "a higher sorting order draws last";
}

// A ground lies under what stands on it: drawn after the rest of the opaque scene, whatever
// its centre's distance, so the pixels the scene covers are never shaded on it too. A wall as
// wide is no ground.
TEST_F(RenderScene, GroundsDrawAfterTheRestOfTheOpaqueScene) {
    box("Near", {0, 0, 10});
    box("Far", {0, 0, 60});
    // Its centre is only 5 deep, the nearest of the four, so plain front-to-back sorting would
    // draw it first.
    MeshRenderer& ground = box("Ground", {0, -1, 5});
    ground.game_object().transform().set_local_scale({400, 0.5f, 400});
    // As wide as the ground but upright and thin along Z, so it keeps its place by distance,
    // between the boxes at 10 and 60.
    MeshRenderer& wall = box("Wall", {0, 0, 40});
    wall.game_object().transform().set_local_scale({400, 160, 1});
    engine.step(kDt);
    ASSERT_EQ(view().opaque.size(), 4u);
    EXPECT_EQ(view().opaque[0].id, engine.find("Near")->get<MeshRenderer>()->id());
    EXPECT_EQ(view().opaque[1].id, wall.id());
    EXPECT_EQ(view().opaque[2].id, engine.find("Far")->get<MeshRenderer>()->id());
    EXPECT_EQ(view().opaque[3].id, ground.id()) << "the ground comes last";
}

// Walks one scene through quality levels and shadow distances, with a step after each change.
// Settings carry over from one block to the next, so the order of the blocks matters.
TEST_F(RenderScene, ShadowCastersFollowQualityLightAndFlags) {
    Light& light = sun();
    box("Caster", {0, 0.5f, 10});
    box("NoShadow", {1, 0.5f, 10}).set_cast_shadows(false);
    box("Glass", {2, 0.5f, 10}, glass);
    // Outside the camera's view but inside the shadowed area: it can throw a shadow into view.
    MeshRenderer& aside = box("Aside", {-12, 0.5f, 4});

    engine.set_quality_level(1);
    engine.step(kDt);
    EXPECT_FALSE(aside.is_visible());
    ASSERT_TRUE(view().light.enabled);
    EXPECT_TRUE(view().light.shadows);
    EXPECT_EQ(view().light.shadow_resolution, 1024);
    EXPECT_EQ(view().shadow_casters.size(), 2u) << "the caster and the one aside";

    // A scene's shadows reaching less far than the quality level's get a map as much smaller,
    // in steps of 256 (its texels keep their size): quality 2 is 2048 pixels over 60 m.
    engine.set_quality_level(2);
    rs.settings().shadow_distance = 60.0f;
    engine.step(kDt);
    EXPECT_EQ(view().light.shadow_resolution, 2048);
    // 2048 * 50 / 60 is about 1707, which is rounded up to the next multiple of 256, 7 * 256 =
    // 1792. At 30 m the result is exactly 1024 and needs no rounding.
    rs.settings().shadow_distance = 50.0f;
    engine.step(kDt);
    EXPECT_EQ(view().light.shadow_resolution, 1792);
    rs.settings().shadow_distance = 30.0f; // the garage
    engine.step(kDt);
    EXPECT_EQ(view().light.shadow_resolution, 1024);
    // The distance is still 30 m, so the map becomes 1024 * 30 / 40 = 768.
    engine.set_quality_level(1); // 1024 pixels over 40 m
    engine.step(kDt);
    EXPECT_EQ(view().light.shadow_resolution, 768);
    // 1024 * 0.5 / 40 is about 13 pixels, far under one step of 256.
    rs.settings().shadow_distance = 0.5f; // never below 256
    engine.step(kDt);
    EXPECT_EQ(view().light.shadow_resolution, 256);
    // Back to a usable distance, so that the missing shadows below come from the quality level and
    // the light's own flag, not from a tiny range.
    rs.settings().shadow_distance = 50.0f;

    engine.set_quality_level(0);
    engine.step(kDt);
    EXPECT_FALSE(view().light.shadows);
    EXPECT_EQ(rs.backend().stats().shadow_draw_calls, 0);

    engine.set_quality_level(1);
    light.shadows = false;
    engine.step(kDt);
    EXPECT_FALSE(view().light.shadows);
}

// A shadow map that misses part of the near view would leave objects there without shadows, while
// one much too large would waste its texels. The points check the first, the radius bounds the
// second.
TEST_F(RenderScene, ShadowMapCoversTheViewNearTheCamera) {
    sun();
    rs.settings().shadow_distance = 50.0f;
    engine.step(kDt);
    const LightData& l = view().light;
    ASSERT_TRUE(l.shadows);
    // Points in view up to the shadow distance land inside the shadow map's clip box.
    for (Vec3 p : {Vec3(0, 0, 1), Vec3(0, 0, 49), Vec3(20, 0, 40), Vec3(-20, 10, 40)}) {
        // Dividing by w gives clip-space coordinates; a point is inside the map when x, y and z
        // all lie between -1 and 1.
        const Vec4 c = l.shadow_view_projection * Vec4(p, 1.0f);
        EXPECT_LE(std::abs(c.x / c.w), 1.0f) << p.x << "," << p.y << "," << p.z;
        EXPECT_LE(std::abs(c.y / c.w), 1.0f);
        EXPECT_LE(std::abs(c.z / c.w), 1.0f);
    }
    // A view slice 50 m deep cannot fit in a radius below 25.
    EXPECT_GT(l.shadow_radius, 25.0f);
    EXPECT_LT(l.shadow_radius, 70.0f);
}

// The direction cannot tell the two suns apart, since both have the same rotation; the intensity
// of 2 does.
TEST_F(RenderScene, BrightestEnabledLightIsTheSun) {
    Light& dim = sun(0.5f);
    Light& bright = sun(2.0f);
    engine.step(kDt);
    EXPECT_EQ(rs.main_light(), &bright);
    EXPECT_NEAR(view().light.intensity, 2.0f, 1e-6f);
    expect_near(view().light.direction, bright.transform().forward());
    bright.set_enabled(false);
    // No step lies between disabling the brighter light and this check: main_light() answers from
    // the lights' present state, while the view's light data waits for the next frame.
    EXPECT_EQ(rs.main_light(), &dim);
    dim.game_object().set_active(false);
    engine.step(kDt);
    EXPECT_EQ(rs.main_light(), nullptr);
    EXPECT_FALSE(view().light.enabled);
}

// The cameras are created in the order middle, last, first, so only sorting by depth gives the
// expected views. Their different clear modes serve to recognise them in the result.
TEST_F(RenderScene, CamerasDrawInDepthOrderAndMainPrefersTheTag) {
    GameObject& second = engine.create_object("Overlay Camera");
    Camera& overlay = second.add<Camera>();
    overlay.depth = 5.0f;
    overlay.clear = CameraClear::DepthOnly;
    GameObject& first = engine.create_object("Background Camera");
    Camera& background = first.add<Camera>();
    background.depth = -5.0f;
    background.clear = CameraClear::SolidColor;
    engine.step(kDt);
    ASSERT_EQ(rs.last_views().size(), 3u);
    EXPECT_EQ(view(0).clear, CameraClear::SolidColor);
    EXPECT_EQ(view(1).clear, CameraClear::Sky);
    EXPECT_EQ(view(2).clear, CameraClear::DepthOnly);
    EXPECT_EQ(Camera::main(engine), camera) << "tagged MainCamera wins over lower depth";
    camera->set_enabled(false);
    // With the tagged camera disabled, the choice falls on the lower depth of the two left, -5
    // rather than 5.
    EXPECT_EQ(Camera::main(engine), &background);
}

// Finding the main camera needs only the engine: null without cameras, the single camera when
// nothing is tagged, and the tagged one as soon as it exists, although it was created later.
TEST(CameraMain, WorksWithoutARenderSystem) {
    Engine engine;
    EXPECT_EQ(Camera::main(engine), nullptr);
    Camera& other = engine.create_object("Other").add<Camera>();
    EXPECT_EQ(Camera::main(engine), &other);
    GameObject& tagged = engine.create_object("Main");
    tagged.set_tag("MainCamera");
    Camera& main = tagged.add<Camera>();
    EXPECT_EQ(Camera::main(engine), &main);
}

// Viewport coordinates run from 0 to 1 with y growing upwards, and z is the depth in front of the
// camera. A sign error in the view or projection would mirror the picture, which these points
// reveal.
TEST_F(RenderScene, CameraMapsRightAndUpTheSameWayOnScreen) {
    rs.set_output_size(1600, 900);
    engine.step(kDt);
    const Vec3 ahead = camera->world_to_viewport_point({0, 0, 10});
    expect_near(ahead, {0.5f, 0.5f, 10.0f});
    // At 16:9 and depth 10 the half width is tan(30) * 10 * 16 / 9, about 10.26, so x = 2 lands
    // near 0.60. The half height is about 5.77, so y = 2 lands near 0.67.
    const Vec3 right = camera->world_to_viewport_point({2, 0, 10});
    const Vec3 up = camera->world_to_viewport_point({0, 2, 10});
    EXPECT_GT(right.x, 0.55f) << "world +X is screen right";
    EXPECT_NEAR(right.y, 0.5f, 1e-4f);
    EXPECT_GT(up.y, 0.55f) << "world +Y is screen up";
    // A 60 degree vertical view: a point at height tan(30) * d sits on the top edge.
    const float top = std::tan(30.0f * kDegToRad) * 10.0f;
    EXPECT_NEAR(camera->world_to_viewport_point({0, top, 10}).y, 1.0f, 1e-4f);
    // The way back: the ray through the projected point must lead to the world point it came from,
    // which fails if the two conversions disagree on aspect or direction.
    const Ray ray = camera->viewport_point_to_ray({right.x, right.y});
    expect_near(ray.direction, glm::normalize(Vec3(2, 0, 10)));

    // Turned by a positive yaw the camera looks right: +X is then straight ahead.
    camera->transform().set_euler_angles({0, 90, 0});
    expect_near(camera->world_to_viewport_point({10, 0, 0}), {0.5f, 0.5f, 10.0f});
}

// A negative scale on one axis turns the triangles' winding round, so back-face culling would
// remove the wrong side unless the item says so. Depths 5 and 6 fix which item comes first.
TEST_F(RenderScene, MirroredObjectsAreFlaggedForWinding) {
    box("Plain", {0, 0, 5});
    box("Mirror", {0, 0, 6}).transform().set_local_scale({-1, 1, 1});
    engine.step(kDt);
    ASSERT_EQ(view().opaque.size(), 2u);
    EXPECT_FALSE(view().opaque[0].mirrored);
    EXPECT_TRUE(view().opaque[1].mirrored);
}

// The two rectangles merge into one command, and the source adds a list with one more: two lists,
// two commands. The next frame has only the source's list. The source is removed before the third
// step, hence two calls in all.
TEST_F(RenderScene, OverlaysDrawOnceInSubmissionOrderAndSourcesEveryFrame) {
    DrawList2D list;
    list.add_rect({0, 0}, {10, 10}, 0xff0000ffu);
    list.add_rect({20, 0}, {30, 10}, 0xff00ff00u); // same texture and clip: merged
    int source_calls = 0;
    const int id = rs.add_overlay_source([&](RenderSystem& r) {
        ++source_calls;
        DrawList2D mine;
        mine.add_rect({0, 0}, {5, 5}, 0xffffffffu);
        r.submit_overlay(mine);
    });
    rs.submit_overlay(list);
    engine.step(kDt);
    EXPECT_EQ(rs.stats().overlay_lists, 2);
    EXPECT_EQ(rs.stats().overlay_commands, 2);
    EXPECT_EQ(rs.backend().stats().overlay_draw_calls, 2);
    engine.step(kDt);
    EXPECT_EQ(rs.stats().overlay_lists, 1) << "a submitted list is drawn once";
    rs.remove_overlay_source(id);
    engine.step(kDt);
    EXPECT_EQ(rs.stats().overlay_lists, 0);
    EXPECT_EQ(source_calls, 2);
}

// The old values have to be reset before the new scene's builder runs. A reset after it would wipe
// out the fog that Night sets, and the first check would fail; no reset would let Night's fog leak
// into Day.
TEST_F(RenderScene, SettingsGoBackToDefaultsWithANewScene) {
    engine.register_scene("Night", [](Engine& e) {
        RenderSystem& r = *e.find_service<RenderSystem>();
        r.settings().fog_mode = FogMode::Exponential;
        r.settings().sky_top = Color::black();
    });
    engine.register_scene("Day", [](Engine&) {});
    engine.load_scene("Night");
    engine.step(kDt);
    EXPECT_EQ(rs.settings().fog_mode, FogMode::Exponential);
    engine.load_scene("Day");
    engine.step(kDt);
    EXPECT_EQ(rs.settings().fog_mode, RenderSettings{}.fog_mode);
    EXPECT_EQ(rs.settings().sky_top, RenderSettings{}.sky_top);
}

// 16-bit indices address 65536 vertices, which 16384 rectangles of four use up. With 16400 there
// are 65600, so the list must switch, and the indices already written have to move along:
// indices16 ends empty and indices32 holds all 98400.
TEST(DrawList2D, WidensIndicesPastSixteenBits) {
    DrawList2D list;
    for (int i = 0; i < 16400; ++i)
        list.add_rect({0, 0}, {1, 1}, 0xffffffffu);
    EXPECT_TRUE(list.wide_indices);
    EXPECT_TRUE(list.indices16.empty());
    ASSERT_EQ(list.indices32.size(), 16400u * 6u);
    // The last rectangle's first index still addresses its own first vertex.
    EXPECT_EQ(list.indices32[16399u * 6u] + list.commands.back().vertex_offset, 16399u * 4u);
    EXPECT_EQ(pack_rgba({1, 0, 0, 1}), 0xff0000ffu) << "R in the lowest byte, like IM_COL32";
}

// A frame that would look exactly like the last one is not drawn again; what changed decides
// how the window's loop may pace the next one.
TEST_F(RenderScene, FramesWhereNothingChangedAreLeftOut) {
    MeshRenderer& crate = box("Crate", {0, 0, 5});
    sun();
    DrawList2D hud;
    hud.vertices = {{{0, 0}, {0, 0}, 0xffffffffu},
                    {{10, 0}, {0, 0}, 0xffffffffu},
                    {{0, 10}, {0, 0}, 0xffffffffu}};
    hud.indices16 = {0, 1, 2};
    hud.commands.push_back(DrawCommand2D{nullptr, {0, 0, 1e9f, 1e9f}, 0, 3, 0});
    float hud_x = 0.0f;
    // The same list object is submitted each time and altered in place, so a change can only be
    // noticed by comparing contents. The callback refers to locals of this test, so no frame may
    // be rendered once they are gone.
    rs.add_overlay_source([&](RenderSystem& r) {
        hud.vertices[0].pos.x = hud_x;
        r.submit_overlay(hud);
    });
    engine.step(kDt);
    ASSERT_EQ(rs.last_change(), FrameChange::Scene) << "the first frame is always drawn";
    const auto drawn = rs.backend().stats().frames;

    struct Step {
        const char* what;
        std::function<void()> change;
        FrameChange expected;
    };
    // The steps build on each other: a change stays in place and becomes what the next frame is
    // compared with. That is why the entry after the camera's turn expects Nothing although the
    // camera is still turned.
    const Step steps[] = {
        {"nothing", [] {}, FrameChange::Nothing},
        {"the camera turns",
         [&] {
             camera->transform().set_euler_angles({0, 5, 0});
         },
         FrameChange::CamerasOnly},
        {"nothing again", [] {}, FrameChange::Nothing},
        {"the crate moves",
         [&] {
             crate.transform().set_position({0.1f, 0, 5});
         },
         FrameChange::Scene},
        {"its colour changes",
         [&] {
             // The crate uses this shared material, so its picture changes although neither the
             // object nor its renderer was touched.
             opaque->set_color({0, 1, 0, 1});
         },
         FrameChange::Scene},
        {"the overlay changes", [&] { hud_x = 2.0f; }, FrameChange::Scene},
        {"the quality level changes", [&] { engine.set_quality_level(2); }, FrameChange::Scene},
        {"the fog changes", [&] { rs.settings().fog_end = 300.0f; }, FrameChange::Scene},
        {"the output is resized", [&] { rs.set_output_size(640, 360); }, FrameChange::Scene},
        {"a redraw is asked for", [&] { rs.invalidate(); }, FrameChange::Scene},
        {"nothing at the end", [] {}, FrameChange::Nothing},
    };
    auto frames = drawn;
    for (const Step& s : steps) {
        s.change();
        engine.step(kDt);
        EXPECT_EQ(rs.last_change(), s.expected) << s.what;
        if (s.expected != FrameChange::Nothing) ++frames;
        EXPECT_EQ(rs.backend().stats().frames, frames)
            << s.what << ": the backend draws exactly the changed frames";
    }
    // The three entries of the table that expect Nothing.
    EXPECT_EQ(rs.skipped_frames(), 3u);
}

// Headless runs switch drawing off: the render phase builds no lists and keeps no overlays,
// but a direct render (a screenshot) still draws everything.
TEST_F(RenderScene, DrawingOffDoesNothingUntilAFrameIsAskedFor) {
    box("Crate", {0, 0, 5});
    DrawList2D hud;
    hud.vertices = {{{0, 0}, {0, 0}, 0xffffffffu},
                    {{10, 0}, {0, 0}, 0xffffffffu},
                    {{0, 10}, {0, 0}, 0xffffffffu}};
    hud.indices16 = {0, 1, 2};
    hud.commands.push_back(DrawCommand2D{nullptr, {0, 0, 1e9f, 1e9f}, 0, 3, 0});
    int source_calls = 0;
    rs.add_overlay_source([&](RenderSystem& r) {
        ++source_calls;
        r.submit_overlay(hud);
    });
    rs.set_drawing(false);
    for (int i = 0; i < 5; ++i) {
        // Submitted before each of the five steps. If these lists were kept, the direct render
        // below would show six lists instead of one.
        rs.submit_overlay(hud); // from outside the render phase: dropped, not piled up
        engine.step(kDt);
    }
    EXPECT_EQ(rs.backend().stats().frames, 0u);
    EXPECT_EQ(source_calls, 0);
    // Called directly, this draws even though drawing is still switched off, and it asks the
    // overlay source for its list.
    rs.render();
    EXPECT_EQ(rs.backend().stats().frames, 1u);
    EXPECT_EQ(rs.stats().opaque, 1);
    EXPECT_EQ(rs.stats().overlay_lists, 1) << "only the source's list, none of the dropped ones";
}

// The shadow map is drawn again only when what it would hold changed: the casters, or the
// light's placement, which moves in steps as the camera moves.
TEST_F(RenderScene, TheShadowMapIsReusedWhileItWouldComeOutTheSame) {
    MeshRenderer& crate = box("Crate", {0, 0, 5});
    sun().shadows = true;
    engine.set_quality_level(1);
    struct Step {
        const char* what;
        std::function<void()> change;
        bool reused;
    };
    // Each entry is compared with the frame before it, so the order matters. Half a degree of
    // turning stays within one step of the light's placement and keeps the map; travelling 30
    // units does not.
    const Step steps[] = {
        {"the first frame", [] {}, false},
        {"nothing moved", [] {}, true},
        {"the camera turns a little",
         [&] {
             camera->transform().set_euler_angles({0, 0.5f, 0});
         },
         true},
        {"a caster moves",
         [&] {
             crate.transform().set_position({0.5f, 0, 5});
         },
         false},
        {"still again", [] {}, true},
        {"the camera travels",
         [&] {
             camera->transform().set_position({0, 0, 30});
         },
         false},
        {"the quality level changes the map's size", [&] { engine.set_quality_level(2); }, false},
        {"a new backend has no map", [&] { rs.set_backend(nullptr); }, false},
    };
    for (const Step& s : steps) {
        s.change();
        engine.step(kDt);
        // Reuse means something only while shadows are on; without this check, a scene that lost
        // its shadows could pass the entries that expect no reuse.
        ASSERT_TRUE(view().light.shadows) << s.what;
        EXPECT_EQ(view().light.reuse_shadow_map, s.reused) << s.what;
    }
}

} // namespace
} // namespace siren

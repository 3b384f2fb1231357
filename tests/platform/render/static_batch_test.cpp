#include "platform/render/mesh_builders.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/static_batch.h"
#include "platform/scene/engine.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

constexpr float kDt = 1.0f / 60.0f;

/// World-space corners of every triangle the render system was handed, as a sorted list, so
/// two ways of drawing the same geometry compare equal.
std::vector<std::array<float, 3>> drawn_points(RenderSystem& rs) {
    std::vector<std::array<float, 3>> out;
    for (const ViewData& v : rs.last_views())
        for (const DrawItem& item : v.opaque)
            for (std::uint32_t i : item.mesh->indices()) {
                const Vec3 p = Vec3(item.model * Vec4(item.mesh->positions()[i], 1.0f));
                out.push_back({std::round(p.x * 1000.0f), std::round(p.y * 1000.0f),
                               std::round(p.z * 1000.0f)});
            }
    std::sort(out.begin(), out.end());
    return out;
}

// Static pieces of one look merge into one draw in the same place; other looks, pieces not
// marked static and pieces below an inactive object stay as they are.
TEST(StaticBatch, MergesStaticPiecesOfOneLookAndDrawsTheSameTriangles) {
    Engine engine;
    auto& rs = engine.add_system<RenderSystem>(engine);
    GameObject& cam = engine.create_object("Camera");
    cam.add<Camera>().far_clip = 500.0f;
    cam.transform().set_position({0, 5, -20});

    auto build = [&](bool batch) {
        GameObject& root = engine.create_object("Track");
        root.transform().set_position({3, 0, 10});
        root.transform().set_euler_angles({0, 30, 0});
        auto piece = [&](const char* name, Vec3 at, Color colour, bool is_static,
                         Vec3 scale = Vec3(1.0f)) {
            GameObject& o = engine.create_object(name, &root.transform());
            o.transform().set_local_position(at);
            o.transform().set_local_euler_angles({10, 45, 0});
            o.transform().set_local_scale(scale);
            auto& r =
                o.add<MeshRenderer>(make_box({2, 1, 4}), Material::create(ShaderKind::Lit, colour));
            r.set_static_batching(is_static);
            return &o;
        };
        piece("RoadA", {0, 0, 0}, {1, 0.5f, 0, 1}, true);
        piece("RoadB", {0, 0, 8}, {1, 0.5f, 0, 1}, true, {-1, 1, 1}); // mirrored
        piece("RoadC", {0, 0, 16}, {1, 0.5f, 0, 1}, true);
        piece("Ramp", {4, 0, 4}, {0, 0, 1, 1}, true);
        piece("Moving", {-4, 0, 4}, {1, 0.5f, 0, 1}, false);
        piece("Hidden", {-4, 0, 12}, {1, 0.5f, 0, 1}, true)->set_active(false);
        StaticBatch* b = batch ? &root.add<StaticBatch>() : nullptr;
        return std::make_pair(&root, b);
    };

    auto [plain, none] = build(false);
    engine.step(kDt);
    const auto expected = drawn_points(rs);
    const int plain_draws = rs.stats().opaque;
    engine.destroy(*plain);
    engine.step(kDt);

    auto [root, batch] = build(true);
    engine.step(kDt);
    engine.step(kDt);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->merged_renderers(), 3) << "the three static orange pieces";
    EXPECT_EQ(batch->batches(), 1) << "the blue ramp is alone in its look: nothing to merge";
    EXPECT_EQ(plain_draws, 5);
    EXPECT_EQ(rs.stats().opaque, 3) << "one batch, the ramp, the moving piece";
    EXPECT_EQ(drawn_points(rs), expected) << "the same triangles in the same places";
    EXPECT_FALSE(root->transform().find("RoadA")->game_object().get<MeshRenderer>()->enabled());
    EXPECT_TRUE(root->transform().find("Moving")->game_object().get<MeshRenderer>()->enabled());

    // Winding against the vertex normals is the same in every merged triangle as in a plain
    // box, the mirrored piece included (its triangles were turned back).
    auto winding = [](const Mesh& m, std::size_t t) {
        const auto& p = m.positions();
        const auto& i = m.indices();
        const Vec3 n = glm::cross(p[i[t + 1]] - p[i[t]], p[i[t + 2]] - p[i[t]]);
        return glm::dot(n, m.normals()[i[t]]) > 0.0f;
    };
    const auto box = make_box({2, 1, 4});
    const bool want = winding(*box, 0);
    const Mesh* merged = nullptr;
    for (const DrawItem& item : rs.last_views()[0].opaque)
        if (item.mesh->name() == "StaticBatch") merged = item.mesh;
    ASSERT_NE(merged, nullptr);
    for (std::size_t t = 0; t < merged->indices().size(); t += 3)
        ASSERT_EQ(winding(*merged, t), want) << t;

    // The hidden piece was left out, so showing it later draws it by itself.
    root->transform().find("Hidden")->game_object().set_active(true);
    engine.step(kDt);
    EXPECT_EQ(rs.stats().opaque, 4);
}

} // namespace
} // namespace siren

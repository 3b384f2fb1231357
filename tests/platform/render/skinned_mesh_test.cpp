#include "platform/render/mesh_builders.h"
#include "platform/render/render_system.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "support/expect_near.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

using testkit::expect_near;

/// A bar along +Z with a root bone at z = 0 and a tip bone at z = 1. Vertex 0 (z = 0) follows
/// the root, vertex 2 (z = 2) the tip, vertex 1 (z = 1) half and half.
class SkinnedBar : public ::testing::Test {
protected:
    SkinnedBar() {
        GameObject& o = engine.create_object("Bar");
        o.transform().set_position({10, 0, 0});
        root = &engine.create_object("Root", &o.transform()).transform();
        tip = &engine.create_object("Tip", root).transform();
        tip->set_local_position({0, 0, 1});

        auto mesh = Mesh::create("Bar");
        const Vec3 pos[3] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}};
        const Vec3 nor[3] = {kUp, kUp, kUp};
        const std::uint32_t idx[3] = {0, 1, 2};
        BoneWeight w[3];
        w[0].bone = {0, 0, 0, 0};
        w[0].weight = {1, 0, 0, 0};
        w[1].bone = {0, 1, 0, 0};
        w[1].weight = {1, 1, 0, 0}; // sums to 2: normalised to a half each
        w[2].bone = {1, 0, 0, 0};
        w[2].weight = {1, 0, 0, 0};
        mesh->set_positions(pos);
        mesh->set_normals(nor);
        mesh->set_indices(idx);
        mesh->set_bone_weights(w);
        skin = &o.add<SkinnedMeshRenderer>();
        skin->set_shared_mesh(mesh);
        Transform* bones[2] = {root, tip};
        skin->set_bones(bones);
        skin->bind_current_pose();
    }

    Engine engine;
    Transform* root = nullptr;
    Transform* tip = nullptr;
    SkinnedMeshRenderer* skin = nullptr;
};

TEST_F(SkinnedBar, RestPoseBakesTheMeshAsItIs) {
    auto out = Mesh::create();
    EXPECT_TRUE(skin->bake_mesh(*out));
    ASSERT_EQ(out->vertex_count(), 3u);
    expect_near(out->positions()[0], {0, 0, 0});
    expect_near(out->positions()[2], {0, 0, 2});
    EXPECT_EQ(out->indices(), skin->shared_mesh()->indices());
    EXPECT_TRUE(out->bone_weights().empty()) << "a baked pose is a plain mesh";
}

TEST_F(SkinnedBar, MovingABoneMovesItsVertices) {
    tip->set_local_position({0, 1, 1}); // one metre up
    auto out = Mesh::create();
    ASSERT_TRUE(skin->bake_mesh(*out));
    expect_near(out->positions()[0], {0, 0, 0});
    expect_near(out->positions()[1], {0, 0.5f, 1});
    expect_near(out->positions()[2], {0, 1, 2});
}

TEST_F(SkinnedBar, RotatingABoneTurnsVerticesAboutIt) {
    // A positive pitch tips +Z toward -Y: the tip vertex, 1 m ahead of the tip bone, drops.
    tip->set_local_euler_angles({90, 0, 0});
    auto out = Mesh::create();
    ASSERT_TRUE(skin->bake_mesh(*out));
    expect_near(out->positions()[2], {0, -1, 1});
    expect_near(out->normals()[2], {0, 0, 1});
}

TEST_F(SkinnedBar, PoseIsInTheRendererLocalSpace) {
    // Moving and turning the whole object carries the bones along: the local pose is unchanged.
    skin->transform().set_position({-3, 2, 7});
    skin->transform().set_euler_angles({0, 90, 0});
    auto out = Mesh::create();
    ASSERT_TRUE(skin->bake_mesh(*out));
    expect_near(out->positions()[2], {0, 0, 2});
}

TEST_F(SkinnedBar, DestroyedBoneCountsAsUnmoved) {
    tip->set_local_position({0, 1, 1});
    engine.destroy(tip->game_object());
    auto out = Mesh::create();
    skin->bake_mesh(*out);
    expect_near(out->positions()[2], {0, 0, 2});
}

TEST_F(SkinnedBar, MeshWithoutBoneWeightsIsCopiedUndeformed) {
    skin->set_shared_mesh(make_box({1, 1, 1}));
    tip->set_local_position({0, 5, 1});
    auto out = Mesh::create();
    EXPECT_FALSE(skin->bake_mesh(*out));
    EXPECT_EQ(out->positions(), skin->shared_mesh()->positions());

    skin->set_shared_mesh(nullptr);
    EXPECT_FALSE(skin->bake_mesh(*out));
    EXPECT_EQ(out->vertex_count(), 0u);
}

TEST_F(SkinnedBar, RendererDrawsTheCurrentPose) {
    RenderSystem& rs = engine.add_system<RenderSystem>(engine);
    GameObject& cam = engine.create_object("Camera");
    cam.transform().set_position({10, 0, -10});
    cam.add<Camera>();
    tip->set_local_position({0, 1, 1});
    engine.step(1.0f / 60.0f);
    ASSERT_EQ(rs.last_views().size(), 1u);
    ASSERT_EQ(rs.last_views()[0].opaque.size(), 1u);
    const Mesh* drawn = rs.last_views()[0].opaque[0].mesh;
    expect_near(drawn->positions()[2], {0, 1, 2});
    // World bounds follow the pose too (object at x = 10).
    EXPECT_NEAR(skin->world_bounds().max.y, 1.0f, 1e-4f);
    EXPECT_NEAR(skin->world_bounds().min.x, 10.0f, 1e-4f);

    // An unchanged pose is not re-skinned: the renderer's mesh keeps its revision (no upload).
    const std::uint64_t revision = drawn->revision();
    engine.step(1.0f / 60.0f);
    EXPECT_EQ(rs.last_views()[0].opaque[0].mesh->revision(), revision);
    tip->set_local_position({0, 2, 1});
    engine.step(1.0f / 60.0f);
    EXPECT_NE(rs.last_views()[0].opaque[0].mesh->revision(), revision);
}

} // namespace
} // namespace siren

// The light pulse and the collider baked from a skinned prop.

#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_builders.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "support/physics_fixture.h"
#include "vehicle/color_change.h"
#include "vehicle/skinned_collider.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

// Alpha is compared like the other channels, so a blend that leaves opacity alone fails. The
// tolerance absorbs rounding in the interpolated values.
void expect_color(Color a, Color b) {
    EXPECT_NEAR(a.r, b.r, 1e-5f);
    EXPECT_NEAR(a.g, b.g, 1e-5f);
    EXPECT_NEAR(a.b, b.b, 1e-5f);
    EXPECT_NEAR(a.a, b.a, 1e-5f);
}

TEST(ColorChange, PulsesFromTheFirstColourToTheSecondAndBackEveryTwoSeconds) {
    Engine engine;
    auto shared = Material::create(ShaderKind::Lit, Color::white());
    colorChange* pulse = nullptr;
    engine.build([&] {
        GameObject& lamp = engine.create_object("Lamp");
        lamp.add<MeshRenderer>(make_box({1, 1, 1}), shared);
        pulse = &lamp.add<colorChange>();
        pulse->color01 = {1.0f, 0.0f, 0.0f, 1.0f};
        // Every channel differs from the first colour, alpha included, so a channel left out of
        // the blend shows up.
        pulse->color02 = {0.0f, 0.2f, 1.0f, 0.5f};
    });
    const Renderer& renderer = *pulse->game_object().get<Renderer>();
    struct Case {
        double time;
        Color expected;
    };
    // The blend weight climbs from 0 to 1 in the first second and falls back in the next. At 7.25
    // s the clock is 1.25 s into its period, so the weight is 0.75: red 0.25, green 0.15, blue
    // 0.75, alpha 0.25 + 0.375 = 0.625. Negative time mirrors, so -0.5 matches 0.5.
    const Case cases[] = {{0.0, {1.0f, 0.0f, 0.0f, 1.0f}},  {0.5, {0.5f, 0.1f, 0.5f, 0.75f}},
                          {1.0, {0.0f, 0.2f, 1.0f, 0.5f}},  {1.5, {0.5f, 0.1f, 0.5f, 0.75f}},
                          {2.0, {1.0f, 0.0f, 0.0f, 1.0f}},  {7.25, {0.25f, 0.15f, 0.75f, 0.625f}},
                          {-0.5, {0.5f, 0.1f, 0.5f, 0.75f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t = " << c.time);
        // The clock is set by hand and no frame runs in between, so each colour depends on this
        // time alone.
        engine.time().time = c.time;
        pulse->changeColor();
        expect_color(renderer.shared_material()->color(), c.expected);
        expect_color(renderer.shared_material()->emission_color(), c.expected);
    }
    // The object's own copy pulses; the material it shares with others does not.
    EXPECT_NE(renderer.shared_material(), shared);
    expect_color(shared->color(), Color::white());
}

TEST(ColorChange, WithoutARendererDoesNothing) {
    Engine engine;
    colorChange* pulse = nullptr;
    engine.build([&] { pulse = &engine.create_object("Bare").add<colorChange>(); });
    // Lets the engine run the component's own callbacks first; the direct call below then covers
    // the method itself.
    engine.simulate(0.5f);
    pulse->changeColor();
    EXPECT_EQ(pulse->game_object().get<Renderer>(), nullptr);
}

// A 1 m wide, 2 m long strip lying flat along +Z, skinned to a root bone at z = 0 and a tip bone
// at z = 1; the tip bone is raised 1 m before start, so the far end of the strip stands 1 m up.
struct SkinnedStrip {
    testkit::PhysicsFixture physics;
    Engine& engine = physics.engine;
    GameObject* prop = nullptr;
    Transform* tip = nullptr;
    // With `invisible` set the renderer is gone from the prop after the constructor, so this
    // pointer may be used only for a visible strip.
    SkinnedMeshRenderer* skin = nullptr;

    explicit SkinnedStrip(bool invisible, bool existing_collider = false) {
        engine.build([&] {
            prop = &engine.create_object("Pipe");
            prop->transform().set_position({0.0f, 0.0f, 20.0f});
            Transform* root = &engine.create_object("Root", &prop->transform()).transform();
            tip = &engine.create_object("Tip", root).transform();
            tip->set_local_position({0.0f, 0.0f, 1.0f});
            auto mesh = Mesh::create("Strip");
            const Vec3 pos[6] = {{-0.5f, 0, 0}, {0.5f, 0, 0},  {-0.5f, 0, 1},
                                 {0.5f, 0, 1},  {-0.5f, 0, 2}, {0.5f, 0, 2}};
            // Four triangles, each wound so that its edge cross product points up, towards the
            // rays cast from above.
            const std::uint32_t idx[12] = {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5};
            BoneWeight w[6];
            for (int i = 0; i < 6; ++i) {
                w[i].bone = {static_cast<std::uint16_t>(i < 4 ? 0 : 1), 1, 0, 0};
                // The first pair of vertices follows the root alone and the last pair the tip
                // alone. The middle pair weighs both bones equally, so raising the tip by 1 m
                // lifts it 0.5 m.
                w[i].weight = {1.0f, i >= 2 && i < 4 ? 1.0f : 0.0f, 0, 0};
            }
            mesh->set_positions(pos);
            mesh->set_indices(idx);
            mesh->set_bone_weights(w);
            skin = &prop->add<SkinnedMeshRenderer>();
            skin->set_shared_mesh(mesh);
            Transform* bones[2] = {root, tip};
            skin->set_bones(bones);
            // The bind pose must be taken while the strip is still flat. Raising the tip first
            // would make the raised pose the rest pose, and nothing would deform.
            skin->bind_current_pose();
            tip->set_local_position({0.0f, 1.0f, 1.0f});
            // Added ahead of the baking component, so it comes first when the prop's colliders are
            // listed.
            if (existing_collider) prop->add<MeshCollider>();
            prop->add<skinnedCollider>().invisibleCollider = invisible;
        });
        physics.steps(1);
    }
    // Height of whatever a ray straight down at z (world) hits first, or -1.
    float height_at(float z) {
        // The ray runs from y = 5 down to y = -5 along the strip's centre line, x = 0.
        RaycastHit hit;
        if (!physics.world.raycast({0.0f, 5.0f, z}, {0, -1, 0}, 10.0f, hit)) return -1.0f;
        return hit.collider->game_object().name() == "Ground" ? 0.0f : hit.point.y;
    }
};

TEST(SkinnedCollider, BakesTheStartPoseIntoAColliderAndHidesTheDrawnMesh) {
    SkinnedStrip s(true);
    // The prop stands at z = 20, so this is 1.95 m along the strip: between 0.5 m at the middle
    // and 1 m at the end, 0.5 + 0.95 x 0.5 = 0.975.
    EXPECT_NEAR(s.height_at(21.95f), 0.975f, 0.02f); // the raised end
    EXPECT_NEAR(s.height_at(20.5f), 0.25f, 0.02f);   // half way up the root's part of the strip
    EXPECT_EQ(s.prop->get<SkinnedMeshRenderer>(), nullptr);
    auto* own = s.prop->get<skinnedCollider>();
    ASSERT_NE(own->bakedMesh, nullptr);
    EXPECT_EQ(own->bakedMesh->triangle_count(), 4u);
    // The baked mesh is plain geometry, with no link left to the bones.
    EXPECT_TRUE(own->bakedMesh->bone_weights().empty());
}

TEST(SkinnedCollider, AVisibleOneKeepsAnimatingWhileTheColliderKeepsTheStartPose) {
    SkinnedStrip s(false);
    ASSERT_NE(s.prop->get<SkinnedMeshRenderer>(), nullptr);
    // Moves the bone after the bake, so the drawn mesh and the collider must now disagree.
    s.tip->set_local_position({0.0f, 3.0f, 1.0f});
    s.physics.steps(2);
    EXPECT_NEAR(s.height_at(21.95f), 0.975f, 0.02f);
    auto drawn = Mesh::create();
    ASSERT_TRUE(s.skin->bake_mesh(*drawn));
    // Vertex 5 hangs on the tip alone and was bound at height 0, so it rises by the bone's full 3
    // m.
    EXPECT_NEAR(drawn->positions()[5].y, 3.0f, 1e-4f);
}

TEST(SkinnedCollider, APreExistingMeshColliderGetsTheBakedMesh) {
    SkinnedStrip s(true, true);
    std::vector<MeshCollider*> colliders;
    s.prop->get_all(colliders);
    // The component still adds a collider of its own, but the mesh goes to the first one found and
    // the second stays empty.
    ASSERT_EQ(colliders.size(), 2u);
    ASSERT_NE(colliders[0]->shared_mesh(), nullptr);
    EXPECT_EQ(colliders[0]->shared_mesh()->triangle_count(), 4u);
    EXPECT_EQ(colliders[1]->shared_mesh(), nullptr);
    EXPECT_NEAR(s.height_at(21.95f), 0.975f, 0.02f);
}

TEST(SkinnedCollider, WithoutASkinnedRendererNoColliderGetsAShape) {
    testkit::PhysicsFixture physics;
    GameObject* bare = nullptr;
    physics.engine.build([&] {
        bare = &physics.engine.create_object("Bare");
        bare->add<skinnedCollider>();
    });
    physics.steps(1);
    // The collider is added even when there is nothing to bake; it just has no mesh.
    ASSERT_NE(bare->get<MeshCollider>(), nullptr);
    EXPECT_EQ(bare->get<MeshCollider>()->shared_mesh(), nullptr);
}

} // namespace
} // namespace siren

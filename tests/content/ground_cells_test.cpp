// The ground's cells that nothing can see (under a building or a pad) are left out of what is
// drawn, and only of that: its colliders keep every cell.

#include "content/maps/terrain.h"
#include "platform/physics/collision_mesh.h"
#include "platform/physics/mesh_collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/transform.h"
#include "support/game_context.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

struct Chunks {
    std::size_t drawn = 0, collided = 0;
    int objects = 0, drawn_objects = 0;
};

Chunks build(const roam::HiddenCell& hidden) {
    testkit::GameContext game;
    roam::Heightfield field(80.0f, 5.0f); // 16 x 16 cells: two chunks of 8 a side, four in all
    GameObject& parent = game.engine.create_object("Terrain");
    roam::build_ground(
        game.engine, parent.transform(), field, [](Vec3, float, float) { return Color::white(); },
        8, hidden);
    Chunks c;
    for (Transform* t : parent.transform().children()) {
        ++c.objects;
        GameObject& chunk = t->game_object();
        if (const auto* r = chunk.get<MeshRenderer>()) {
            ++c.drawn_objects;
            c.drawn += r->mesh()->triangle_count();
        }
        const auto* collider = chunk.get<MeshCollider>();
        EXPECT_NE(collider, nullptr) << "every chunk keeps its collider";
        if (collider) c.collided += collider->shared_mesh()->triangle_count();
    }
    return c;
}

TEST(GroundCells, HiddenCellsAreLeftOutOfTheDrawingButNotOfTheColliders) {
    const Chunks all = build({});
    EXPECT_EQ(all.objects, 4);
    EXPECT_EQ(all.drawn, 16u * 16u * 2u);
    EXPECT_EQ(all.collided, all.drawn);

    // A block of 6 x 4 cells across the four chunks' corner, and one chunk wholly hidden.
    const Chunks some = build(
        [](int i, int j) { return (i >= 5 && i < 11 && j >= 6 && j < 10) || (i >= 8 && j >= 8); });
    EXPECT_EQ(some.objects, 4);
    EXPECT_EQ(some.drawn_objects, 3) << "the wholly hidden chunk draws nothing";
    const std::size_t hidden_cells = 6 * 4 + 8 * 8 - 3 * 2; // the overlap counted once
    EXPECT_EQ(some.drawn, (16u * 16u - hidden_cells) * 2u);
    EXPECT_EQ(some.collided, all.collided);
}

} // namespace
} // namespace siren

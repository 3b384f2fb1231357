#include "content/start_banner.h"

#include "content/scene_kit.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_builders.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "vehicle/skinned_collider.h"

#include <cmath>
#include <vector>

namespace siren {

namespace {

constexpr float kHalfWidth = 3.6f; // metres from the road's middle to a pole
constexpr float kClothHeight = 0.9f;
constexpr int kColumns = 24;
constexpr int kBones = 5;

// A cloth in the XY plane from x = -kHalfWidth to +kHalfWidth, hanging down from y = 0, drawn
// from both sides in chequered cells (each cell its own vertices, so the colours stay sharp), each
// vertex skinned to the two bones nearest along X.
std::shared_ptr<Mesh> make_cloth() {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Color> colors;
    std::vector<BoneWeight> weights;
    std::vector<std::uint32_t> indices;
    const float span = 2.0f * kHalfWidth / static_cast<float>(kBones - 1);
    const auto weight_at = [&](float x) {
        const float u = (x + kHalfWidth) / span;
        const int b = std::min(static_cast<int>(u), kBones - 2);
        const float f = u - static_cast<float>(b);
        BoneWeight w;
        w.bone = {static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(b + 1), 0, 0};
        w.weight = {1.0f - f, f, 0.0f, 0.0f};
        return w;
    };
    const float cell = 2.0f * kHalfWidth / kColumns;
    const float row = kClothHeight / 2.0f;
    for (int side = 0; side < 2; ++side) {
        const Vec3 normal{0.0f, 0.0f, side == 0 ? -1.0f : 1.0f};
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < 2; ++r) {
                const float x0 = -kHalfWidth + cell * static_cast<float>(c);
                const float y0 = -row * static_cast<float>(r);
                const Color color = (c + r) % 2 == 0 ? Color{0.96f, 0.96f, 0.98f, 1.0f}
                                                     : Color{0.07f, 0.08f, 0.1f, 1.0f};
                const auto a = static_cast<std::uint32_t>(positions.size());
                for (const Vec2 corner : {Vec2{0, 0}, Vec2{1, 0}, Vec2{0, 1}, Vec2{1, 1}}) {
                    const float x = x0 + cell * corner.x;
                    positions.push_back({x, y0 - row * corner.y, 0.0f});
                    normals.push_back(normal);
                    colors.push_back(color);
                    weights.push_back(weight_at(x));
                }
                if (side == 0)
                    indices.insert(indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
                else
                    indices.insert(indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
            }
        }
    }
    auto mesh = Mesh::create("StartBannerCloth");
    mesh->set_positions(std::move(positions));
    mesh->set_normals(std::move(normals));
    mesh->set_colors(std::move(colors));
    mesh->set_bone_weights(weights);
    mesh->set_indices(std::move(indices));
    return mesh;
}

} // namespace

void build_start_banner(Engine& e, Transform& spawn_point) {
    GameObject& banner = e.create_object("StartBanner", &spawn_point);
    banner.transform().set_local_position({0.0f, 0.0f, 9.0f});
    const auto pole = kit::material({0.78f, 0.8f, 0.84f, 1.0f}, 0.6f);
    // The spawn point is 0.75 m above the road; the poles stand on it.
    for (float side : {-1.0f, 1.0f})
        kit::mesh_object(e, {.parent = &banner.transform(),
                             .name = "Pole",
                             .mesh = make_cylinder(0.07f, 5.4f, 12, Axis::Y),
                             .material = pole,
                             .position = {side * (kHalfWidth + 0.08f), 1.95f, 0.0f}});

    GameObject& cloth = e.create_object("Cloth", &banner.transform());
    cloth.transform().set_local_position({0.0f, 4.5f, 0.0f});
    const float span = 2.0f * kHalfWidth / static_cast<float>(kBones - 1);
    Transform* bones[kBones];
    for (int i = 0; i < kBones; ++i) {
        bones[i] = &e.create_object("Bone", &cloth.transform()).transform();
        bones[i]->set_local_position({-kHalfWidth + span * static_cast<float>(i), 0.0f, 0.0f});
    }
    auto& skin = cloth.add<SkinnedMeshRenderer>();
    skin.set_shared_mesh(make_cloth());
    skin.set_shared_material(kit::material(Color::white(), 0.1f));
    skin.set_bones(bones);
    skin.bind_current_pose();
    // The pose: the cloth sags toward the middle and ripples in the wind.
    for (int i = 0; i < kBones; ++i) {
        const float x = -kHalfWidth + span * static_cast<float>(i);
        const float t = x / kHalfWidth;
        bones[i]->set_local_position(
            {x * 0.98f, -0.32f * (1.0f - t * t), 0.22f * std::sin(static_cast<float>(i) * 1.7f)});
        bones[i]->set_local_euler_angles(
            {0.0f, 14.0f * std::cos(static_cast<float>(i) * 1.7f), 0.0f});
    }
    // Drawn as it is and solid where it is drawn.
    cloth.add<skinnedCollider>().invisibleCollider = false;
}

} // namespace siren

#pragma once
// Small builders for the game's 3D scenes: meshes with a colour, the sun, a camera, a look.
// Each takes a small struct of named fields.

#include "platform/core/color.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_settings.h"
#include "platform/scene/engine.h"

#include <memory>
#include <string>

namespace siren::kit {

/// A lit material of one colour, shared by everything that asks for the same colour name.
std::shared_ptr<Material> material(Color color, float smoothness = 0.2f);
/// An emissive material (glows in its own colour).
std::shared_ptr<Material> glow(Color color);
struct MeshObjectSpec {
    Transform* parent = nullptr; ///< nullptr: a root
    std::string name{};
    std::shared_ptr<Mesh> mesh{};
    std::shared_ptr<Material> material{};
    Vec3 position{0.0f, 0.0f, 0.0f}; ///< local to the parent
    Vec3 euler{0.0f, 0.0f, 0.0f};    ///< local Euler angles, degrees
};
/// An object with a mesh renderer.
GameObject& mesh_object(Engine& engine, const MeshObjectSpec& spec);
struct SunSpec {
    float pitch = 50.0f; ///< degrees down from the horizon
    float yaw = -35.0f;  ///< degrees, the direction it shines toward
    float intensity = 1.1f;
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
};
/// The sun: a directional light with shadows.
GameObject& sun(Engine& engine, const SunSpec& spec);

struct CameraSpec {
    std::string name{};
    Vec3 position{0.0f, 0.0f, 0.0f};
    Vec3 look_at{0.0f, 0.0f, 1.0f}; ///< the point it looks at
    float field_of_view = 60.0f;    ///< degrees
};
/// A camera at a position looking at a point.
GameObject& camera(Engine& engine, const CameraSpec& spec);
/// Sets the scene's sky, fog and ambient light (nothing when there is no renderer).
void look(Engine& engine, const RenderSettings& settings);

} // namespace siren::kit

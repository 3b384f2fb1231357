/*
 * Builds ready-made scene objects and materials from small specs: each object builder creates the
 * object, places it, adds its one component and returns the object for further changes.
 */
#include "content/scene_kit.h"

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"

#include <map>
#include <tuple>

namespace siren::kit {

std::shared_ptr<Material> material(Color color, float smoothness) {
    auto m = Material::create(ShaderKind::Lit, color);
    m->set_smoothness(smoothness);
    return m;
}

std::shared_ptr<Material> glow(Color color) {
    auto m = Material::create(ShaderKind::Lit, color);
    // The emission takes the same colour as the surface itself.
    m->set_color(Material::kEmissionColor, color);
    return m;
}

GameObject& mesh_object(Engine& engine, const MeshObjectSpec& spec) {
    GameObject& o = engine.create_object(spec.name, spec.parent);
    o.transform().set_local_position(spec.position);
    o.transform().set_local_euler_angles(spec.euler);
    o.add<MeshRenderer>(spec.mesh, spec.material);
    return o;
}

GameObject& sun(Engine& engine, const SunSpec& spec) {
    GameObject& o = engine.create_object("Sun");
    o.transform().set_euler_angles({spec.pitch, spec.yaw, 0.0f});
    auto& l = o.add<Light>();
    l.intensity = spec.intensity;
    l.color = spec.color;
    return o;
}

GameObject& camera(Engine& engine, const CameraSpec& spec) {
    GameObject& o = engine.create_object(spec.name);
    o.transform().set_position(spec.position);
    o.transform().look_at(spec.look_at);
    auto& c = o.add<Camera>();
    c.field_of_view = spec.field_of_view;
    // The same for each camera built here; the spec has no field for it.
    c.far_clip = 1500.0f;
    return o;
}

void look(Engine& engine, const RenderSettings& settings) {
    // Replaces the whole settings struct, so a field the caller leaves at its default overwrites
    // the earlier value.
    engine.service<RenderSystem>().settings() = settings;
}

} // namespace siren::kit

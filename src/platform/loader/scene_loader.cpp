/*
 * Changes scenes by way of a loading scene: load() shows it and starts the target's asynchronous
 * load, then on_update() copies the progress until that load is done or cancelled. A non-null
 * m_load means a load is in progress.
 */
#include "platform/loader/scene_loader.h"

#include <cmath>

namespace siren {

SceneLoader& SceneLoader::install(Engine& engine) {
    SceneLoader* loader = nullptr;
    engine.build([&] {
        GameObject& o = engine.create_object("SceneLoader");
        engine.dont_destroy_on_load(o);
        loader = &o.add<SceneLoader>();
    });
    return *loader;
}

void SceneLoader::on_create() {
    engine().provide_service<SceneLoader>(*this);
}

void SceneLoader::on_destroy() {
    engine().withdraw_service<SceneLoader>(*this);
}

bool SceneLoader::load(std::string_view target, bool manual_activation,
                       std::string_view loading_scene) {
    Engine& e = engine();
    // Both names are checked before any state changes, so a refused request leaves a running load
    // alone.
    if (!e.has_scene(target) || !e.has_scene(loading_scene)) {
        e.log().error("Loader: cannot load '" + std::string(target) + "' through '" +
                      std::string(loading_scene) + "': no scene has that name");
        return false;
    }
    if (m_load) m_load->cancel();
    Progress = 0;
    m_target = std::string(target);
    e.load_scene(loading_scene);
    m_load = e.load_scene_async(target);
    m_load->set_allow_scene_activation(!manual_activation);
    return true;
}

void SceneLoader::activate() {
    if (m_load) m_load->set_allow_scene_activation(true);
}

void SceneLoader::on_update() {
    if (!m_load) return;
    // Rounds to the nearest percent: 0.456 gives 46, where a plain cast would give 45. Progress is
    // copied before the reset below, so the last value stays readable.
    Progress = static_cast<int>(std::lround(m_load->progress() * 100.0f));
    if (m_load->is_done() || m_load->is_cancelled()) m_load.reset();
}

} // namespace siren

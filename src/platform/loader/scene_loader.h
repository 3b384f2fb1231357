#pragma once
// The loading-screen loader: one instance for the whole run, installed at start-up and kept
// across scene loads. A request shows the loading scene at once, loads the target in the
// background and lets it replace the loading scene when it has loaded.

#include "platform/scene/engine.h"

#include <memory>
#include <string>
#include <string_view>

namespace siren {

class SceneLoader final : public Behaviour {
public:
    /// Creates the engine's loader on a persisting object "SceneLoader" and installs it as the
    /// engine's service (engine.service<SceneLoader>()) for as long as that object lives.
    static SceneLoader& install(Engine& engine);
    void on_create() override;
    void on_destroy() override;

    /// Starts a scene change to `target`, showing `loading_scene` meanwhile. A load already in
    /// progress is abandoned. With manual_activation the target waits at 90 % until
    /// activate() is called. Returns false (and logs) when either scene is unknown; nothing
    /// changes then.
    bool load(std::string_view target, bool manual_activation, std::string_view loading_scene);
    /// Lets a load requested with manual activation replace the loading scene.
    void activate();

    /// How far the target has loaded, 0 to 100.
    int Progress = 0;
    bool is_loading() const { return m_load != nullptr; }
    const std::string& target() const { return m_target; }

    void on_update() override;

private:
    std::shared_ptr<SceneLoad> m_load;
    std::string m_target;
};

} // namespace siren

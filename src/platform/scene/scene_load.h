#pragma once

#include <string>

namespace siren {

/// A scene loading in the background. Progress rises from 0 while loading; once loaded with
/// activation held it reads exactly 0.9; when activation is allowed the scene replaces the
/// current one at the next frame's load phase, progress reads 1 and is_done() turns true.
class SceneLoad {
public:
    explicit SceneLoad(std::string name) : m_name(std::move(name)) {}

    const std::string& scene_name() const { return m_name; }
    float progress() const { return m_progress; }
    bool is_done() const { return m_done; }
    bool allow_scene_activation() const { return m_allow; }
    void set_allow_scene_activation(bool allow) { m_allow = allow; }
    /// Abandons the load: it never activates.
    void cancel() { m_cancelled = true; }
    bool is_cancelled() const { return m_cancelled; }
    /// True when the scene name named no registered scene; the load never completes.
    bool failed() const { return m_failed; }

private:
    friend class Engine;
    std::string m_name;
    float m_progress = 0.0f;
    double m_elapsed = 0.0;
    bool m_allow = true;
    bool m_done = false;
    bool m_cancelled = false;
    bool m_failed = false;
};

} // namespace siren

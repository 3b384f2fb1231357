#pragma once
// The social SDK: a local stand-in that appends every app event as one JSON line to a file in
// the data folder (or keeps them in memory when no file is set).

#include "platform/scene/engine.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace siren {

struct SocialSettings {
    std::string events_file; ///< JSON-lines file; empty: memory only
};

class SocialSdk final : public EngineSystem {
public:
    SocialSdk(Engine& engine, SocialSettings settings = {});

    bool is_initialized() const { return m_initialized; }
    /// Initialises; `on_initialized` runs at once (the local SDK has nothing to wait for).
    /// `on_hide_game` is told when the SDK would cover the game (true) and uncover it (false).
    void initialize(std::function<void()> on_initialized, std::function<void(bool)> on_hide_game);
    /// Logs the app-activation event.
    void activate_app();
    /// Logs a named event; names are stored escaped, so any text is safe.
    void log_app_event(std::string_view name);

    /// Every event line written so far in this run.
    const std::vector<std::string>& events() const { return m_events; }

private:
    void write(const std::string& line);

    Engine* m_engine;
    SocialSettings m_settings;
    bool m_initialized = false;
    std::function<void(bool)> m_on_hide;
    std::vector<std::string> m_events;
};

} // namespace siren

#pragma once
// The preference store as an engine service: attach_prefs() installs it, game code reaches it
// through engine.service<PrefStore>().
//
// Commit before report: a change of the saved state is durable before anything tells of it.
// The engine log commits the store before it writes any line (log lines are what the game
// reports, in the log file, on standard output and in tests), and the store commits at the end
// of every frame that changed something, before the frame is shown. Code that reports a change
// by another way calls commit_now() first.

#include "platform/prefs/pref_store.h"
#include "platform/scene/engine.h"

namespace siren {

class PrefsSystem final : public EngineSystem {
public:
    explicit PrefsSystem(PrefStore& store) : m_store(&store) {}
    PrefsSystem(const PrefsSystem&) = default;
    PrefsSystem& operator=(const PrefsSystem&) = default;
    PrefStore& store() { return *m_store; }
    void on_end_of_frame() override { m_store->commit_if_dirty(); }

private:
    PrefStore* m_store;
};

/// Installs `store` as the engine's PrefStore service and makes the engine log commit it
/// before every line; a second call puts another store in its place. The store must outlive
/// the engine's frames and log lines, or be detached first.
void attach_prefs(Engine& engine, PrefStore& store);
/// Stops the engine log from committing the attached store (before the store goes away).
void detach_prefs(Engine& engine);

} // namespace siren

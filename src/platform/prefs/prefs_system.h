#pragma once
// The preference store as an engine service: attach_prefs() installs it, game code reaches it
// through engine.service<PrefStore>(), and the store commits at the end of every frame that
// changed something.

#include "platform/prefs/pref_store.h"
#include "platform/scene/engine.h"

namespace siren {

class PrefsSystem final : public EngineSystem {
public:
    explicit PrefsSystem(PrefStore& store) : m_store(&store) {}
    PrefStore& store() { return *m_store; }
    void on_end_of_frame() override { m_store->commit_if_dirty(); }

private:
    PrefStore* m_store;
};

/// Installs `store` as the engine's PrefStore service (it must outlive the engine's frames); a
/// second call puts another store in its place.
void attach_prefs(Engine& engine, PrefStore& store);

} // namespace siren

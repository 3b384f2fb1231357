#pragma once
// The preference store as an engine service: game code reaches the engine's store through
// prefs(engine), and the store commits at the end of every frame that changed something.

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

/// Puts `store` behind the engine (it must outlive the engine's frames).
void attach_prefs(Engine& engine, PrefStore& store);
/// The engine's store. An engine without one gets an in-memory store, with an error line, so a
/// missing set-up never crashes the game.
PrefStore& prefs(Engine& engine);

} // namespace siren

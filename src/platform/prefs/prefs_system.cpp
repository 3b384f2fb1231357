#include "platform/prefs/prefs_system.h"

#include <memory>

namespace siren {

namespace {
// Owns the fallback store of an engine that was given none.
class FallbackPrefs final : public EngineSystem {
public:
    explicit FallbackPrefs(Log& log) : store(log), m_log(&log) {}
    // The log must stop committing a store that is gone.
    ~FallbackPrefs() override { m_log->set_before_write({}); }
    PrefStore store;

private:
    Log* m_log;
};
} // namespace

void attach_prefs(Engine& engine, PrefStore& store) {
    PrefStore* target = &store;
    engine.log().set_before_write([target] {
        if (target->pending_changes() > 0) target->commit_now();
    });
    if (auto* existing = engine.system<PrefsSystem>()) {
        *existing = PrefsSystem(store);
        return;
    }
    engine.add_system<PrefsSystem>(store);
}

void detach_prefs(Engine& engine) {
    engine.log().set_before_write({});
}

PrefStore& prefs(Engine& engine) {
    if (auto* s = engine.system<PrefsSystem>()) return s->store();
    engine.log().error("No preference store is attached: using one in memory");
    auto& fallback = engine.add_system<FallbackPrefs>(engine.log());
    attach_prefs(engine, fallback.store);
    return fallback.store;
}

} // namespace siren

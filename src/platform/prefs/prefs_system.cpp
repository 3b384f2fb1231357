/*
 * Links log output to the store's commits through a gate that returns true while lines must wait.
 */
#include "platform/prefs/prefs_system.h"

namespace siren {

void attach_prefs(Engine& engine, PrefStore& store) {
    PrefStore* target = &store;
    engine.log().set_report_gate([target](std::size_t held) {
        if (target->writable_changes() == 0) return false;
        if (held < kMaxHeldLogLines) return true;
        target->commit_now();
        return false;
    });
    // Overwriting the registered system keeps a single end-of-frame commit after a repeated
    // attach.
    if (auto* existing = engine.find_service<PrefsSystem>())
        *existing = PrefsSystem(store, engine.log());
    else
        engine.add_system<PrefsSystem>(store, engine.log());
    engine.provide_service<PrefStore>(store);
}

void detach_prefs(Engine& engine) {
    // Commit precedes release, or held lines would report changes not yet durable.
    if (auto* system = engine.find_service<PrefsSystem>()) system->store().commit_now();
    engine.log().set_report_gate({});
    engine.log().release_held();
}

} // namespace siren

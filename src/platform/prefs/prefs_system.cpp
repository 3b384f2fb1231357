/*
 * Ties a preference store to the engine's log, frame end and service lookup.
 */
#include "platform/prefs/prefs_system.h"

namespace siren {

void attach_prefs(Engine& engine, PrefStore& store) {
    PrefStore* target = &store;
    engine.log().set_before_write([target] {
        // Lines logged with nothing pending skip the commit.
        if (target->pending_changes() > 0) target->commit_now();
    });
    if (auto* existing = engine.find_service<PrefsSystem>())
        *existing = PrefsSystem(store);
    else
        engine.add_system<PrefsSystem>(store);
    engine.provide_service<PrefStore>(store);
}

void detach_prefs(Engine& engine) {
    engine.log().set_before_write({});
}

} // namespace siren

#include "platform/prefs/prefs_system.h"

namespace siren {

void attach_prefs(Engine& engine, PrefStore& store) {
    if (auto* existing = engine.find_service<PrefsSystem>())
        *existing = PrefsSystem(store);
    else
        engine.add_system<PrefsSystem>(store);
    engine.provide_service<PrefStore>(store);
}

} // namespace siren

#pragma once
// The preference store as an engine service: attach_prefs() installs it, game code reaches it
// through engine.service<PrefStore>().
//
// Commit before report, in whole changes: a change of the saved state is durable before
// anything tells of it, and a commit never holds part of a change. The store commits at the end
// of every frame that changed something, before the frame is shown; every handler, routine step
// and delayed call of the frame runs to its end before that, so each one's changes land in one
// transaction. A log line written while the store holds uncommitted changes (log lines are what
// the game reports, in the log file, on standard output and in tests) is held back from the
// log's sinks until the end-of-frame commit, and goes out right after it; the log's history gets
// it at once. Nothing commits in the middle of a handler. Code that reports a change by another
// way calls commit_now() first, only where no change is half done (between frames, or as a
// handler's last step).

#include "platform/prefs/pref_store.h"
#include "platform/scene/engine.h"

#include <cstddef>

namespace siren {

class PrefsSystem final : public EngineSystem {
public:
    PrefsSystem(PrefStore& store, Log& log) : m_store(&store), m_log(&log) {}
    PrefsSystem(const PrefsSystem&) = default;
    PrefsSystem& operator=(const PrefsSystem&) = default;
    PrefStore& store() { return *m_store; }
    /// Commits the frame's changes, then lets out the log lines held for them. A commit that
    /// failed (the menu says progress cannot be saved) lets them out all the same: they are not
    /// kept back for ever.
    void on_end_of_frame() override {
        m_store->commit_if_dirty();
        m_log->release_held();
    }

private:
    PrefStore* m_store;
    Log* m_log;
};

/// Lines a log holds at most for uncommitted changes: past it (code that writes and logs
/// without ever ending a frame) the store commits and the lines go out.
inline constexpr std::size_t kMaxHeldLogLines = 512;

/// Installs `store` as the engine's PrefStore service and makes the engine log hold its lines
/// while the store has uncommitted changes; a second call puts another store in its place. The
/// store must outlive the engine's frames and log lines, or be detached first.
void attach_prefs(Engine& engine, PrefStore& store);
/// Commits the attached store, lets the held lines out and stops the log from holding lines
/// (before the store goes away).
void detach_prefs(Engine& engine);

} // namespace siren

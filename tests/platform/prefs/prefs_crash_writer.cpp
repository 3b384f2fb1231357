// Crash-test writer: opens the store in the folder given as its argument and commits step after
// step until it is killed, writing "i\n" to stdout after each commit of step i has returned.

#include "platform/prefs/crash_writer_protocol.h"
#include "platform/prefs/pref_store.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prefs_crash_writer FOLDER\n");
        return 2;
    }
    siren::Log log;
    log.add_sink(siren::Log::stderr_sink(siren::LogLevel::Warning));
    siren::PrefStore store = siren::PrefStore::open(argv[1], log);
    if (!store.is_persistent()) return 3;

    for (std::int32_t i = store.get_int("balance") + 1;; ++i) {
        store.set_int("balance", i);
        store.set_int("check", siren::testkit::crash_check(i));
        store.set_string("balance_text", std::to_string(i));
        store.set_string(siren::testkit::crash_note_key(i), siren::testkit::crash_note(i));
        store.set_float("half", static_cast<float>(i) * 0.5f);
        // A commit that meets a lock left by the killed writer before us fails and keeps its
        // changes; retry it rather than stop, as the game does at its next frame.
        for (int tries = 0; !store.commit_if_dirty(); ++tries) {
            if (tries == 2000) return 4;
            ::usleep(500);
        }
        char line[16];
        const int length = std::snprintf(line, sizeof line, "%d\n", static_cast<int>(i));
        // One write() per line: a pipe delivers it whole or not at all.
        if (::write(STDOUT_FILENO, line, static_cast<std::size_t>(length)) != length) return 5;
    }
}

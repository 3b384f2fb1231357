// Kill -9 in the middle of writing: a writer process commits step after step and reports each
// committed step; it is killed after a random few milliseconds, and every time the store must
// open cleanly with all keys of one step, never less than the last step reported.

#include "platform/core/random.h"
#include "platform/prefs/crash_writer_protocol.h"
#include "platform/prefs/pref_store.h"
#include "platform/prefs/raw_database.h"
#include "support/temp_folder.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace siren {
namespace {

using testkit::crash_check;
using testkit::crash_note;
using testkit::crash_note_key;
using testkit::kCrashNoteKeys;
using testkit::RawDatabase;
using testkit::TempFolder;

struct WriterRun {
    bool killed = false; // ended by our SIGKILL, not on its own
    int exit_code = -1;  // when it ended on its own: 3 no store, 4 commits kept failing
    std::optional<std::int32_t> last_reported;
};

WriterRun run_writer_and_kill(const std::filesystem::path& folder, int delay_ms) {
    WriterRun run;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::string program = SIREN_PREFS_CRASH_WRITER;
    std::string argument = folder.string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return run;
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    // Only whole lines count: each was written by one write() after its commit returned.
    const std::size_t end = output.rfind('\n');
    if (end != std::string::npos) {
        const std::size_t begin = output.rfind('\n', end - 1);
        const std::size_t start = begin == std::string::npos || end == 0 ? 0 : begin + 1;
        run.last_reported = std::stoi(output.substr(start, end - start));
    }
    return run;
}

TEST(PrefStoreCrash, KilledWriterLeavesLastCommittedStepWhole) {
    constexpr int kRuns = 200;
    TempFolder folder;
    Random random(0xC0FFEE);
    std::int32_t balance_before = 0;
    int kills_after_a_commit = 0;

    for (int run_index = 0; run_index < kRuns; ++run_index) {
        SCOPED_TRACE("run " + std::to_string(run_index));
        const WriterRun run = run_writer_and_kill(folder.path(), random.range(5, 95));
        ASSERT_TRUE(run.killed) << "the writer stopped on its own, exit code " << run.exit_code;
        if (run.last_reported) ++kills_after_a_commit;

        const auto db = folder / "prefs.sqlite3";
        if (std::filesystem::exists(db)) {
            RawDatabase raw(db, /*keep_wal=*/true); // look without checkpointing the WAL
            ASSERT_EQ(raw.text("PRAGMA integrity_check"), "ok");
        }

        Log log;
        PrefStore store = PrefStore::open(folder.path(), log);
        ASSERT_TRUE(store.status() == PrefOpenStatus::Opened ||
                    store.status() == PrefOpenStatus::Created);
        ASSERT_TRUE(log.entries().empty()) << log.entries().front().text;

        // A kill between a commit and its report can leave one step more than reported.
        const std::int32_t reported = run.last_reported.value_or(balance_before);
        const std::int32_t balance = store.get_int("balance");
        ASSERT_GE(balance, reported);
        ASSERT_LE(balance, reported + 1);
        // A writer killed before its first commit (a slow start on a loaded machine) left nothing.
        if (balance == 0) {
            ASSERT_FALSE(store.has_key("check"));
        } else {
            ASSERT_EQ(store.get_int("check"), crash_check(balance));
            ASSERT_EQ(store.get_string("balance_text"), std::to_string(balance));
            ASSERT_EQ(store.get_float("half"), static_cast<float>(balance) * 0.5f);
        }
        for (std::int32_t j = balance; j > 0 && j > balance - kCrashNoteKeys; --j)
            ASSERT_EQ(store.get_string(crash_note_key(j)), crash_note(j)) << "note of step " << j;
        balance_before = balance;
    }
    // Most kills must land while the writer is writing, or the test proves little.
    EXPECT_GE(kills_after_a_commit, kRuns / 2);
    std::printf("%d kills, %d after at least one commit, final balance %d\n", kRuns,
                kills_after_a_commit, static_cast<int>(balance_before));
}

} // namespace
} // namespace siren

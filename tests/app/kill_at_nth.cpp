// Preloaded into the game by the flow kill test: SIGKILL at the Nth write or the Nth sync of a
// file, counted from the start of the process. SIREN_KILL_AT_WRITE=N counts write, pwrite and
// pwrite64 to any descriptor but standard input, output and error; SIREN_KILL_AT_SYNC=N counts
// fsync and fdatasync. The call that reaches N is never made.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

long limit(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::atol(v) : -1;
}

long g_writes = 0;
long g_syncs = 0;

void count_write() {
    static const long at = limit("SIREN_KILL_AT_WRITE");
    if (++g_writes == at) ::kill(::getpid(), SIGKILL);
}

void count_sync() {
    static const long at = limit("SIREN_KILL_AT_SYNC");
    if (++g_syncs == at) ::kill(::getpid(), SIGKILL);
}

// With SIREN_KILL_COUNTS set, the counts of a whole run are printed at exit:
// "kill_at_nth: writes W syncs S" on standard error.
struct Report {
    ~Report() {
        if (!std::getenv("SIREN_KILL_COUNTS")) return;
        char line[96];
        const int n = std::snprintf(line, sizeof line, "kill_at_nth: writes %ld syncs %ld\n",
                                    g_writes, g_syncs);
        if (n > 0) (void)!::write(2, line, static_cast<size_t>(n));
    }
} g_report;

template <class F> F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* buffer, size_t size) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd > 2) count_write();
    return real(fd, buffer, size);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (fd > 2) count_write();
    return real(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off64_t offset) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (fd > 2) count_write();
    return real(fd, buffer, size, offset);
}

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    count_sync();
    return real(fd);
}

int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    count_sync();
    return real(fd);
}

} // extern "C"

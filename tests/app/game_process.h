#pragma once
// The siren-stunts executable as a child process for tests: started with arguments, its
// standard output read line by line as it comes, killed or waited for.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace siren::testkit {

inline const char* game_executable() {
    return SIREN_GAME_EXE;
}

class GameProcess {
public:
    /// Starts the game with `args` (after the program name). Standard error goes to
    /// `stderr_file` (or is dropped when empty); standard output is read through next_line().
    /// `env` ("NAME=VALUE") is added to this process's environment, replacing the same names.
    explicit GameProcess(const std::vector<std::string>& args, const std::string& stderr_file = {},
                         const std::vector<std::string>& env = {}) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2,
                                         stderr_file.empty() ? "/dev/null" : stderr_file.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> argv_storage;
        argv_storage.push_back(game_executable());
        argv_storage.insert(argv_storage.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argv_storage)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_storage(env);
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const std::string& added : env)
                replaced = replaced || added.rfind(name, 0) == 0;
            if (!replaced) env_storage.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : env_storage)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&m_pid, game_executable(), &actions, nullptr, argv.data(), envp.data()) !=
            0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_fd = fds[0];
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;
    ~GameProcess() {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
        if (m_fd >= 0) ::close(m_fd);
    }

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    /// The next whole line of standard output, waiting until `deadline`; nullopt at the end of
    /// the output or when the deadline passes first (timed_out() tells which).
    std::optional<std::string> next_line(std::chrono::steady_clock::time_point deadline) {
        m_timed_out = false;
        for (;;) {
            if (const std::size_t nl = m_buffer.find('\n'); nl != std::string::npos) {
                std::string line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return line;
            }
            if (m_eof) {
                if (m_buffer.empty()) return std::nullopt;
                std::string line = std::move(m_buffer);
                m_buffer.clear();
                return line;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                m_timed_out = true;
                return std::nullopt;
            }
            const auto wait_ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            pollfd p{m_fd, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(wait_ms + 1, 60000)));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) continue;
            char chunk[4096];
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                m_eof = true;
                continue;
            }
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
    bool timed_out() const { return m_timed_out; }

    /// Every line still to come, until the end of the output.
    std::vector<std::string> rest() {
        std::vector<std::string> lines;
        const auto far = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (auto line = next_line(far))
            lines.push_back(std::move(*line));
        return lines;
    }

    void kill_now() {
        if (m_pid > 0) ::kill(m_pid, SIGKILL);
    }
    /// Waits for the process; its raw wait status.
    int wait() {
        if (m_status) return *m_status;
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_status = status;
        return status;
    }
    /// The exit code, or -signal when a signal ended it.
    int exit_code() {
        const int s = wait();
        return WIFEXITED(s) ? WEXITSTATUS(s) : WIFSIGNALED(s) ? -WTERMSIG(s) : -1000;
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_buffer;
    bool m_eof = false;
    bool m_timed_out = false;
    std::optional<int> m_status;
};

/// Runs the game to the end and returns its exit code; its output lines go to `out`.
inline int run_game(const std::vector<std::string>& args, std::vector<std::string>* out = nullptr,
                    const std::string& stderr_file = {}) {
    GameProcess p(args, stderr_file);
    if (!p.started()) return -2000;
    std::vector<std::string> lines = p.rest();
    if (out) *out = std::move(lines);
    return p.exit_code();
}

} // namespace siren::testkit

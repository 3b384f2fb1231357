#include "app/game_folders.h"

#include "platform/core/file_write.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace siren {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolder = "siren-stunts";

// $VAR/siren-stunts when VAR holds an absolute path, else $HOME/fallback/siren-stunts.
fs::path xdg_folder(const EnvironmentLookup& env, const char* var, const char* home_relative) {
    if (const char* v = env(var); v && v[0] == '/') return fs::path(v) / kFolder;
    if (const char* home = env("HOME"); home && home[0] == '/')
        return fs::path(home) / home_relative / kFolder;
    // No usable home: a folder beside where the game was started, as before.
    return fs::path(".siren-stunts");
}

} // namespace

GameFolders resolve_game_folders(const std::string& data_dir, const EnvironmentLookup& env) {
    GameFolders f;
    if (!data_dir.empty()) {
        f.data = f.config = f.state = fs::path(data_dir);
        f.one_folder = true;
        return f;
    }
    f.data = xdg_folder(env, "XDG_DATA_HOME", ".local/share");
    f.config = xdg_folder(env, "XDG_CONFIG_HOME", ".config");
    f.state = xdg_folder(env, "XDG_STATE_HOME", ".local/state");
    // Without a home every file stays in the one folder.
    f.one_folder = f.data == f.config && f.data == f.state;
    return f;
}

GameFolders resolve_game_folders(const std::string& data_dir) {
    return resolve_game_folders(data_dir, [](const char* name) { return std::getenv(name); });
}

std::string first_output_line(const std::string& program, const std::vector<std::string>& args) {
#ifdef __EMSCRIPTEN__
    // A browser runs no programs.
    (void)program;
    (void)args;
    return {};
#else
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    std::string out;
    bool timed_out = false;
    if (rc == 0) {
        // A program that never answers must not hold the game: 2 s, then it is ended.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        char buf[512];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd pfd{.fd = pipe_fds[0], .events = POLLIN, .revents = 0};
            const int ready =
                left.count() > 0 ? ::poll(&pfd, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) {
                timed_out = true;
                ::kill(pid, SIGKILL);
                break;
            }
            const ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (out.size() < 4096) out.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(pipe_fds[0]);
    if (rc != 0) return {};
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timed_out || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    if (out.size() > 4096) out.resize(4096);
    if (const std::size_t nl = out.find('\n'); nl != std::string::npos) out.resize(nl);
    return out;
#endif
}

fs::path screenshot_folder(const GameFolders& folders) {
    const fs::path fallback = folders.data / "screenshots";
    if (folders.one_folder) return fallback;
    const fs::path pictures = first_output_line("xdg-user-dir", {"PICTURES"});
    std::error_code ec;
    // A folder set to the home folder is switched off, as the desktop's user folders have it
    // (xdg-user-dir answers the home folder when none is set).
    const char* home = std::getenv("HOME");
    if (home && *home && fs::equivalent(pictures, fs::path(home), ec)) return fallback;
    if (pictures.is_absolute() && fs::is_directory(pictures, ec)) return pictures;
    return fallback;
}

std::string move_old_settings(const GameFolders& folders, std::string& error) {
    if (folders.config == folders.data) return {};
    const fs::path old_file = folders.data / "settings.ini";
    const fs::path new_file = folders.config / "settings.ini";
    struct stat st {};
    // Only a regular file is moved (a link or anything else stays for the player to see to).
    if (::lstat(old_file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    std::error_code ec;
    fs::create_directories(folders.config, ec);
    if (ec) {
        error = "cannot create " + folders.config.string() + ": " + ec.message();
        return {};
    }
    // link() never replaces a file: a settings.ini already in the config folder wins.
    if (::link(old_file.c_str(), new_file.c_str()) != 0) {
        if (errno == EEXIST) return {};
        if (errno != EXDEV && errno != EPERM) {
            error = "cannot move " + old_file.string() + ": " + std::strerror(errno);
            return {};
        }
        // Another file system: copy without replacing, then remove the old one.
        fs::copy_file(old_file, new_file, fs::copy_options::none, ec);
        if (ec) {
            if (ec == std::errc::file_exists) return {};
            error = "cannot copy " + old_file.string() + ": " + ec.message();
            return {};
        }
        // The copy is on the disk before the original goes.
        const int fd = ::open(new_file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!synced) {
            error = "cannot write " + new_file.string() + ": " + std::strerror(errno);
            return {};
        }
    }
    ::unlink(old_file.c_str());
    return "settings.ini moved from " + old_file.string() + " to " + new_file.string();
}

bool write_new_file(const fs::path& file, const std::string& text, bool& written,
                    std::string& error) {
    written = false;
    const fs::path temp = fs::path(file.string() + ".new-" + std::to_string(::getpid()));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = "cannot write " + temp.string() + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = write_all_and_sync(fd, text);
    const int saved = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(temp.c_str());
        error = "cannot write " + temp.string() + ": " + std::strerror(saved);
        return false;
    }
    const int linked = ::link(temp.c_str(), file.c_str());
    const int link_errno = errno;
    ::unlink(temp.c_str());
    if (linked == 0) {
        written = true;
        return true;
    }
    if (link_errno == EEXIST) return true; // one appeared meanwhile: it stays
    error = "cannot write " + file.string() + ": " + std::strerror(link_errno);
    return false;
}

} // namespace siren

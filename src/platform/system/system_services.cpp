/*
 * Checks a link, records it, and then either stops there or hands it to the browser page or to a
 * spawned opener program. A spawned opener is not waited for: its pid goes into m_openers, and
 * reap_openers() collects it later, from the end of a frame, the next launch or the destructor.
 * Failures to start are therefore returned by open_url(), while failures after the start only
 * reach the log.
 */
#include "platform/system/system_services.h"

#include <cerrno>
#include <cstring>
#ifdef __EMSCRIPTEN__
// tools/web/siren_web.js: opens a link in a new tab.
extern "C" void siren_web_open_link(const char* url);
#else
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace siren {

SystemServices::SystemServices(Log& log, SystemSettings settings)
    : m_log(&log), m_settings(std::move(settings)) {}

bool SystemServices::is_openable(std::string_view url, std::size_t max_length) {
    if (url.empty() || url.size() > max_length) return false;
    // A link starting with '-' would be read as an option by the opener.
    if (url.front() == '-') return false;
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7f) return false;
    }
    auto has_scheme = [&](std::string_view scheme) {
        return url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme;
    };
    return has_scheme("https://") || has_scheme("http://") || has_scheme("market://");
}

bool SystemServices::open_url(std::string_view url) {
    if (!is_openable(url, m_settings.max_url_length)) {
        std::string shown(url.substr(0, 200));
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
                c = '?';
        m_log->error("Refused to open link '" + shown +
                     "': only http, https and market links are opened");
        return false;
    }
    // Recorded before any launch, so the list also holds links whose opener could not be started.
    m_opened.emplace_back(url);
    if (m_settings.record_only) {
        m_log->info("Link recorded: " + std::string(url));
        return true;
    }
#ifdef __EMSCRIPTEN__
    // In the browser a link opens in a new tab, cut off from the game's page.
    const std::string link(url);
    siren_web_open_link(link.c_str());
    return true;
#else
    std::string program = m_settings.opener;
    std::string argument(url);
    char* argv[] = {program.data(), argument.data(), nullptr};
    reap_openers();
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so rc rather than errno goes to strerror.
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        m_log->error("Could not start '" + program + "' to open a link: " + std::strerror(rc));
        return false;
    }
    m_openers.push_back({pid, std::string(url)});
    return true;
#endif
}

void SystemServices::reap_openers() {
#ifndef __EMSCRIPTEN__
    // Openers may run as long as the browser they start: collect the finished ones without
    // waiting, and without touching the process-wide SIGCHLD disposition.
    for (std::size_t i = 0; i < m_openers.size();) {
        int status = 0;
        const pid_t r = waitpid(m_openers[i].pid, &status, WNOHANG);
        if (r == 0) {
            ++i;
            continue;
        }
        // Only a collected opener that ended badly is reported; when waitpid itself fails (r below
        // 0) there is no status to read, and the entry is dropped silently.
        if (r > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            const std::string& url = m_openers[i].url;
            const std::string scheme = url.substr(0, url.find(':'));
            const std::string how =
                WIFEXITED(status) ? "exited with status " + std::to_string(WEXITSTATUS(status))
                                  : std::string("was stopped by a signal");
            m_log->warning("The link '" + url + "' was not opened: '" + m_settings.opener + "' " +
                           how + " (no handler for " + scheme + ": links on this machine?)");
        }
        // The last entry fills the gap, so i stays put to check it next. This must follow the
        // warning, whose url refers to the entry being overwritten.
        m_openers[i] = m_openers.back();
        m_openers.pop_back();
    }
#endif
}

SystemServices::~SystemServices() {
    // Takes only openers that have already finished; one still running does not hold up shutdown.
    reap_openers();
}

} // namespace siren

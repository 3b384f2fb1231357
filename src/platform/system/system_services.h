#pragma once
// System services: open a link with the system's handler, and quit.
//
// Links are opened by spawning `xdg-open` with the link as its only argument (an argument
// vector, never a shell), and only for http, https and market links. Headless runs and tests
// record the links instead of launching anything.

#include "platform/core/log.h"
#include "platform/scene/engine.h"

#include <string>
#include <string_view>
#include <vector>

namespace siren {

struct SystemSettings {
    bool record_only = true;           ///< record links instead of launching a handler
    std::string opener = "xdg-open";   ///< program that opens a link, looked up on PATH
    std::size_t max_url_length = 2048; ///< longer links are refused
};

/// One per engine (an engine system), reached with get().
class SystemServices final : public EngineSystem {
public:
    SystemServices(Log& log, SystemSettings settings = {});
    SystemSettings& settings() { return m_settings; }
    ~SystemServices();
    SystemServices(const SystemServices&) = delete;
    SystemServices& operator=(const SystemServices&) = delete;

    /// True when `url` may be opened: an http://, https:// or market:// link of printable
    /// ASCII with no spaces, within the length limit.
    static bool is_openable(std::string_view url, std::size_t max_length = 2048);
    /// Opens the link (or records it). Refused links are logged and return false. The opener
    /// runs on its own; when it later exits with a failure (no handler for the link's kind on
    /// this machine, say) a warning is logged at the end of a frame and the game goes on.
    bool open_url(std::string_view url);
    const std::vector<std::string>& opened_urls() const { return m_opened; }

    /// Collects openers that have exited and logs those that failed.
    void on_end_of_frame() override {
        if (!m_openers.empty()) reap_openers();
    }

    /// Asks the application to quit at the end of the frame.
    void quit() { m_quit = true; }
    bool quit_requested() const { return m_quit; }

private:
    Log* m_log;
    SystemSettings m_settings;
    std::vector<std::string> m_opened;
    void reap_openers();

    bool m_quit = false;
    struct Opener {
        int pid;
        std::string url;
    };
    std::vector<Opener> m_openers; // openers not yet reaped
};

} // namespace siren

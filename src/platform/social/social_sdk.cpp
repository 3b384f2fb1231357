/*
 * Turns app events into JSON lines, keeps each in memory and, when a file is configured, appends
 * it there too. Both logging calls end in write(), where a file failure is logged but not returned
 * to the caller.
 */
#include "platform/social/social_sdk.h"

#include "platform/core/file_write.h"

#include <cstdio>
#include <unistd.h>

namespace siren {

namespace {
std::string json_escape(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    for (const char ch : s) {
        // A plain char may be signed, and then UTF-8 bytes from 0x80 up would compare below 0x20
        // and be escaped by mistake.
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out.push_back(ch);
        }
    }
    return out;
}
} // namespace

SocialSdk::SocialSdk(Engine& engine, SocialSettings settings)
    : m_engine(&engine), m_settings(std::move(settings)) {}

void SocialSdk::initialize(std::function<void()> on_initialized,
                           std::function<void(bool)> on_hide_game) {
    // Set before the callback runs, so is_initialized() is already true inside it.
    m_initialized = true;
    m_on_hide = std::move(on_hide_game);
    if (on_initialized) on_initialized();
}

void SocialSdk::activate_app() {
    write(R"({"event":"activate_app"})");
}

void SocialSdk::log_app_event(std::string_view name) {
    write(R"({"event":"app_event","name":")" + json_escape(name) + "\"}");
}

void SocialSdk::write(const std::string& line) {
    m_events.push_back(line);
    if (m_settings.events_file.empty()) return;
    // Never through a link or into a FIFO: the event file is refused then.
    std::string error;
    const int fd = open_file_for_writing(m_settings.events_file, FileWriteMode::Append, error);
    if (fd < 0) {
        m_engine->log().error("Social events: cannot write " + error);
        return;
    }
    const std::string text = line + '\n';
    // An error (-1) and a short write both fail this comparison; the event stays in m_events
    // either way.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!ok) m_engine->log().error("Social events: cannot write " + m_settings.events_file);
}

} // namespace siren

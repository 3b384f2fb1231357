/*
 * Passes each line through three stages in a fixed order: the optional hook, the bounded history,
 * then the sinks. The queries scan only the history, so a line that has been dropped or cleared is
 * no longer found or counted.
 */
#include "platform/core/log.h"

#include <cstdio>

namespace siren {

const char* log_level_name(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "info";
}

// A limit of 0 becomes 1, so write() never calls pop_front on an empty history.
Log::Log(std::size_t history_limit) : m_limit(history_limit == 0 ? 1 : history_limit) {}

void Log::write(LogLevel level, std::string_view text) {
    if (m_before_write && !m_in_before_write) {
        // Lines written by the hook itself (a failed commit's error) go out without it.
        m_in_before_write = true;
        // Runs before the line is stored, so lines the hook writes stand ahead of it in the
        // history.
        m_before_write();
        m_in_before_write = false;
    }
    // With a limit of 2, writing a, b, c leaves b and c.
    if (m_entries.size() >= m_limit) m_entries.pop_front();
    m_entries.push_back({level, std::string(text)});
    for (auto& sink : m_sinks)
        sink(level, text);
}

void Log::add_sink(Sink sink) {
    m_sinks.push_back(std::move(sink));
}

void Log::set_before_write(std::function<void()> hook) {
    m_before_write = std::move(hook);
}

Log::Sink Log::stderr_sink(LogLevel min_level) {
    return [min_level](LogLevel level, std::string_view text) {
        // Relies on LogLevel being declared from least to most severe.
        if (static_cast<int>(level) < static_cast<int>(min_level)) return;
        // The precision bounds the print, since a string_view need not end in a zero byte.
        std::fprintf(stderr, "[%s] %.*s\n", log_level_name(level), static_cast<int>(text.size()),
                     text.data());
    };
}

bool Log::has_line(std::string_view text) const {
    for (const auto& e : m_entries)
        if (e.text == text) return true;
    return false;
}

bool Log::has_line(LogLevel level, std::string_view text) const {
    for (const auto& e : m_entries)
        if (e.level == level && e.text == text) return true;
    return false;
}

bool Log::contains(std::string_view fragment) const {
    for (const auto& e : m_entries)
        if (e.text.find(fragment) != std::string::npos) return true;
    return false;
}

std::size_t Log::count(std::string_view text) const {
    std::size_t n = 0;
    for (const auto& e : m_entries)
        if (e.text == text) ++n;
    return n;
}

} // namespace siren

#include "platform/core/log.h"

#include <algorithm>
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

void LogHistory::push(LogLevel level, std::string_view text, std::size_t limit) {
    std::size_t slot = 0;
    if (m_count < m_slots.size()) {
        slot = (m_first + m_count) % m_slots.size();
        ++m_count;
    } else if (m_slots.size() < limit) {
        // Growing: lay the ring out oldest first again, so the new slot goes at its end.
        std::rotate(m_slots.begin(), m_slots.begin() + static_cast<std::ptrdiff_t>(m_first),
                    m_slots.end());
        m_first = 0;
        m_slots.emplace_back();
        slot = m_slots.size() - 1;
        ++m_count;
    } else {
        // Full: the newest line takes the oldest one's slot.
        slot = m_first;
        m_first = (m_first + 1) % m_slots.size();
    }
    LogEntry& entry = m_slots[slot];
    entry.level = level;
    entry.text.assign(text.data(), text.size());
}

Log::Log(std::size_t history_limit) : m_limit(history_limit == 0 ? 1 : history_limit) {
    m_held.reserve(16);
    // Room for a session's lines up front: the ring grows (allocates) only past them.
    m_entries.reserve(std::min<std::size_t>(m_limit, kHistoryReserve));
}

void Log::write(LogLevel level, std::string_view text) {
    m_entries.push(level, text, m_limit);
    if (m_in_gate || m_releasing) {
        // A line of the gate itself (a commit's error): it goes out right after the gate.
        m_held.push_back({level, std::string(text)});
        return;
    }
    if (m_gate) {
        m_in_gate = true;
        const bool hold = m_gate(m_held.size());
        m_in_gate = false;
        if (hold) {
            m_held.push_back({level, std::string(text)});
            return;
        }
    }
    release_held();
    for (auto& sink : m_sinks)
        sink(level, text);
}

void Log::release_held() {
    if (m_held.empty()) return;
    // A sink may write a line: it is held behind these and sent by the loop.
    m_releasing = true;
    for (std::size_t i = 0; i < m_held.size(); ++i) {
        const LogEntry line = std::move(m_held[i]);
        for (auto& sink : m_sinks)
            sink(line.level, line.text);
    }
    m_held.clear();
    m_releasing = false;
}

void Log::add_sink(Sink sink) {
    m_sinks.push_back(std::move(sink));
}

void Log::set_report_gate(std::function<bool(std::size_t held)> gate) {
    m_gate = std::move(gate);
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

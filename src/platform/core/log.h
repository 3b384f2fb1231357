#pragma once
// The engine log: plain text lines at three levels. Every line is kept in a bounded
// in-memory history that tests read, and is passed to the attached sinks (stderr, a file).

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace siren {

enum class LogLevel { Info, Warning, Error };

/// Text name of a level: "info", "warning", "error".
const char* log_level_name(LogLevel level);

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    /// history_limit: how many of the newest lines the history keeps (older ones are dropped).
    explicit Log(std::size_t history_limit = 20000);

    void info(std::string_view text) { write(LogLevel::Info, text); }
    void warning(std::string_view text) { write(LogLevel::Warning, text); }
    void error(std::string_view text) { write(LogLevel::Error, text); }
    void write(LogLevel level, std::string_view text);

    /// Adds a sink that sees every line from now on. Sinks run in the order added.
    void add_sink(Sink sink);
    /// Asked before each line reaches the sinks, with the number of lines already held: true
    /// holds the line back (the history gets it at once) until release_held(), so that a line
    /// never reports a change before it is durable (the preference store holds lines while it
    /// has uncommitted changes, see attach_prefs). A false answer first sends the held lines,
    /// then the line, so the sinks always see the lines in order. One gate; an empty function
    /// removes it. Lines written by the gate itself are held and go out right after it.
    void set_report_gate(std::function<bool(std::size_t held)> gate);
    /// Sends every held line to the sinks, in order.
    void release_held();
    std::size_t held() const { return m_held.size(); }
    /// A sink that prints "[level] text" lines to stderr.
    static Sink stderr_sink(LogLevel min_level = LogLevel::Info);

    const std::deque<LogEntry>& entries() const { return m_entries; }
    /// True when a kept line equals text exactly (and has the level, when given).
    bool has_line(std::string_view text) const;
    bool has_line(LogLevel level, std::string_view text) const;
    /// True when a kept line contains the fragment.
    bool contains(std::string_view fragment) const;
    /// Number of kept lines equal to text.
    std::size_t count(std::string_view text) const;
    void clear() { m_entries.clear(); }

private:
    std::size_t m_limit;
    std::deque<LogEntry> m_entries;
    std::vector<Sink> m_sinks;
    std::vector<LogEntry> m_held; ///< lines the sinks have not seen yet, in order
    std::function<bool(std::size_t)> m_gate;
    bool m_in_gate = false;
    bool m_releasing = false;
};

} // namespace siren

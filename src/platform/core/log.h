#pragma once
// The engine log: plain text lines at three levels. Every line is kept in a bounded
// in-memory history that tests read, and is passed to the attached sinks (stderr, a file).

#include <cstddef>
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

/// The newest lines, oldest first. Once it holds its limit it writes over its oldest slot,
/// reusing the slot's string storage, so a game that logs as it plays (the tag of everything the
/// car touches) does so without allocating in a steady frame.
class LogHistory {
public:
    class const_iterator {
    public:
        using value_type = LogEntry;
        const LogEntry& operator*() const { return m_history->at(m_index); }
        const LogEntry* operator->() const { return &m_history->at(m_index); }
        const_iterator& operator++() {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

    private:
        friend class LogHistory;
        const_iterator(const LogHistory* history, std::size_t index)
            : m_history(history), m_index(index) {}
        const LogHistory* m_history;
        std::size_t m_index;
    };

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_count}; }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    /// The i-th line from the oldest kept (i < size()).
    const LogEntry& at(std::size_t i) const { return m_slots[(m_first + i) % m_slots.size()]; }
    const LogEntry& front() const { return at(0); }
    const LogEntry& back() const { return at(m_count - 1); }
    void clear() {
        m_first = 0;
        m_count = 0;
    }
    void reserve(std::size_t lines) { m_slots.reserve(lines); }
    /// Adds a line, dropping the oldest once `limit` lines are kept.
    void push(LogLevel level, std::string_view text, std::size_t limit);

private:
    std::vector<LogEntry> m_slots; // a ring of at most the limit's slots
    std::size_t m_first = 0;       // the oldest line's slot
    std::size_t m_count = 0;
};

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    /// history_limit: how many of the newest lines the history keeps (older ones are dropped).
    explicit Log(std::size_t history_limit = 20000);
    /// Lines the history has room for from the start (a level logs a few dozen).
    static constexpr std::size_t kHistoryReserve = 4096;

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

    const LogHistory& entries() const { return m_entries; }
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
    LogHistory m_entries;
    std::vector<Sink> m_sinks;
    std::vector<LogEntry> m_held; ///< lines the sinks have not seen yet, in order
    std::function<bool(std::size_t)> m_gate;
    bool m_in_gate = false;
    bool m_releasing = false;
};

} // namespace siren

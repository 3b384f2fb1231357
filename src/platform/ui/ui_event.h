#pragma once
// A list of listeners called in the order they were added: a button's click, a slider's value
// change. Listeners may add or remove listeners (their own included) while the event runs:
// additions take part from the next invocation, removals at once.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace siren::ui {

template <class... Args> class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    /// Adds a listener; returns an id for remove_listener (never 0).
    int add_listener(Listener listener) {
        const int id = m_next_id++;
        if (m_depth > 0)
            m_pending.push_back({id, std::move(listener)});
        else
            m_entries.push_back({id, std::move(listener)});
        return id;
    }
    /// Removes the listener with this id; unknown ids are ignored.
    void remove_listener(int id) {
        for (auto* list : {&m_entries, &m_pending})
            for (Entry& e : *list)
                if (e.id == id) e.id = 0;
        compact();
    }
    void remove_all_listeners() {
        for (Entry& e : m_entries)
            e.id = 0;
        m_pending.clear();
        compact();
    }
    std::size_t listener_count() const {
        std::size_t n = 0;
        for (const auto* list : {&m_entries, &m_pending})
            for (const Entry& e : *list)
                n += e.id != 0 ? 1 : 0;
        return n;
    }
    /// Calls every listener in order.
    void invoke(Args... args) {
        ++m_depth;
        const std::size_t count = m_entries.size();
        for (std::size_t i = 0; i < count; ++i)
            if (m_entries[i].id != 0) m_entries[i].listener(args...);
        --m_depth;
        compact();
    }

private:
    struct Entry {
        int id;
        Listener listener;
    };
    // Entries are only erased or appended when no invocation runs, so the vector never moves
    // a listener that is executing.
    void compact() {
        if (m_depth > 0) return;
        std::erase_if(m_entries, [](const Entry& e) { return e.id == 0; });
        for (Entry& e : m_pending)
            if (e.id != 0) m_entries.push_back(std::move(e));
        m_pending.clear();
    }

    std::vector<Entry> m_entries;
    std::vector<Entry> m_pending;
    int m_next_id = 1;
    int m_depth = 0;
};

} // namespace siren::ui

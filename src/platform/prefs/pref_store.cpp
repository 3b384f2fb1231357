/*
 * Keeps typed values in a hash map and carries the changed ones to a PrefFile. Setters change a
 * slot and mark it dirty. The commit functions pass through one guarded path that reopens the file
 * if it is missing and then writes the dirty slots in one transaction. Two counters steer this:
 * dirty slots, and the blocked ones among them, which are dirty but hold a key whose stored value
 * was unreadable. When the two are equal there is nothing to write, so code that changes a slot's
 * marks must keep both in step. Opening, both at start and after an outage, ends in adopt(), which
 * merges what was found into the map.
 */
#include "platform/prefs/pref_store.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <utility>

namespace siren {

namespace fs = std::filesystem;

namespace {

// Numbers go through to_chars, which ignores the locale and, without a precision, gives the
// shortest text that reads back to the same float. The 64 bytes are ample: the longest 32-bit
// integer, -2147483648, takes 11. No terminator is written, so result.ptr marks the end of the
// text.
void append_value(std::string& out, const PrefValue& value) {
    char buffer[64];
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *i);
        out.append(buffer, result.ptr);
    } else if (const auto* f = std::get_if<float>(&value)) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *f);
        out.append(buffer, result.ptr);
    } else {
        append_escaped(out, std::get<std::string>(value));
    }
}

} // namespace

PrefStore::PrefStore(Log& log) : m_log(&log) {}

// The new store starts as InMemory, and adopt() replaces that status with the result of the open.
// Settings, folder and path are filled in first because adopt() reads the retry interval and later
// reopens need the folder.
PrefStore PrefStore::open(const fs::path& folder, Log& log, const PrefStoreSettings& settings) {
    PrefStore store(log);
    store.m_settings = settings;
    store.m_folder = folder;
    store.m_path = folder / settings.file_name;
    store.adopt(PrefFile::open(folder, log, settings), true);
    return store;
}

// Takes over what an open found. At the first open the rows are the store's values. At a late
// open (the file could not be written before) the values in memory are this session's: when
// they grew from the file's content, or there was no file, the pending changes go on top of the
// file; when the file could not even be read, its rows win for their keys, since they are the
// player's saved game, and only the session's other keys are kept.
void PrefStore::adopt(PrefFileOpenResult&& opened, bool first) {
    switch (opened.state) {
    case PrefFileState::Opened:
    case PrefFileState::Created:
    case PrefFileState::Replaced:
        m_status = opened.state == PrefFileState::Opened    ? PrefOpenStatus::Opened
                   : opened.state == PrefFileState::Created ? PrefOpenStatus::Created
                                                            : PrefOpenStatus::Replaced;
        m_file = std::move(opened.file);
        m_problem.clear();
        break;
    // No file is taken over here, so is_persistent() stays false and commit_once() turns changes
    // away by the status alone.
    case PrefFileState::Newer:
        m_status = PrefOpenStatus::ReadOnly;
        m_problem = std::move(opened.problem);
        break;
    case PrefFileState::Failed:
        m_status = PrefOpenStatus::Unavailable;
        m_problem = std::move(opened.problem);
        // Only the first open sets the retry time here. try_reopen() returns before adopt() on a
        // failure, and commit_once() then sets the next try itself.
        if (first)
            m_next_try =
                Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<float>(m_settings.retry_interval_seconds));
        break;
    }
    // A late open can reveal that a key already in memory has an unreadable stored value. If that
    // slot is dirty, it now counts as blocked. The test for an unmarked slot keeps the same key
    // from being counted twice.
    for (std::string& key : opened.unreadable_keys) {
        if (auto it = m_values.find(key); it != m_values.end() && !it->second.unreadable) {
            it->second.unreadable = true;
            if (it->second.dirty) ++m_blocked_count;
        }
        m_unreadable.emplace(std::move(key), true);
    }
    if (first) {
        m_based_on_file = opened.rows_read;
        m_values.reserve(opened.rows.size());
        for (PrefEntry& row : opened.rows) {
            // Looked up before the next statement moves the key out of the row. A key can be among
            // the rows and the unreadable ones at once; it then has a value to read but is still
            // never written.
            const bool unreadable = m_unreadable.count(row.key) > 0;
            m_values.insert_or_assign(std::move(row.key),
                                      Slot{std::move(row.value), false, unreadable});
        }
        return;
    }
    // When the map already rests on the file's content, the values in memory stay and their dirty
    // marks send them to the file at the next write. The merge below is only for a session that
    // began without being able to read the existing file.
    if (!m_file || m_based_on_file) return;
    std::size_t dropped = 0;
    for (PrefEntry& row : opened.rows) {
        auto it = m_values.find(row.key);
        if (it == m_values.end()) {
            m_values.emplace(std::move(row.key), Slot{std::move(row.value), false});
            continue;
        }
        if (it->second.dirty) {
            it->second.dirty = false;
            --m_dirty_count;
            ++dropped;
        }
        it->second.value = std::move(row.value);
    }
    m_based_on_file = true;
    if (dropped > 0)
        m_log->warning("Preference store " + m_path.string() + ": the saved game could be read " +
                       "again; it keeps its values for " + std::to_string(dropped) +
                       " keys this session had changed");
}

// The counters are taken with exchange and the status of the source becomes InMemory, so its
// destructor neither commits nor reports lost changes. Its map is cleared explicitly because a
// moved-from map is only promised to be valid, not empty.
PrefStore::PrefStore(PrefStore&& other) noexcept
    : m_log(other.m_log), m_status(other.m_status), m_path(std::move(other.m_path)),
      m_folder(std::move(other.m_folder)), m_settings(std::move(other.m_settings)),
      m_values(std::move(other.m_values)), m_dirty_count(std::exchange(other.m_dirty_count, 0)),
      m_blocked_count(std::exchange(other.m_blocked_count, 0)),
      m_unreadable(std::move(other.m_unreadable)), m_file(std::move(other.m_file)),
      m_based_on_file(other.m_based_on_file), m_problem(std::move(other.m_problem)),
      m_last_failure(std::move(other.m_last_failure)), m_failed_commits(other.m_failed_commits),
      m_next_try(other.m_next_try) {
    other.m_status = PrefOpenStatus::InMemory;
    other.m_values.clear();
}

PrefStore& PrefStore::operator=(PrefStore&& other) noexcept {
    if (this == &other) return *this;
    // Comes first, while this store still has its own log, path and file: its pending changes get
    // a last commit before they are overwritten.
    close_database();
    m_log = other.m_log;
    m_status = std::exchange(other.m_status, PrefOpenStatus::InMemory);
    m_path = std::move(other.m_path);
    m_folder = std::move(other.m_folder);
    m_settings = std::move(other.m_settings);
    m_values = std::move(other.m_values);
    other.m_values.clear();
    m_dirty_count = std::exchange(other.m_dirty_count, 0);
    m_blocked_count = std::exchange(other.m_blocked_count, 0);
    m_unreadable = std::move(other.m_unreadable);
    m_file = std::move(other.m_file);
    m_based_on_file = other.m_based_on_file;
    m_problem = std::move(other.m_problem);
    m_last_failure = std::move(other.m_last_failure);
    m_failed_commits = other.m_failed_commits;
    m_next_try = other.m_next_try;
    return *this;
}

PrefStore::~PrefStore() {
    close_database();
}

void PrefStore::close_database() noexcept {
    // Unavailable is included because commit() then tries to reach the file once more, without
    // waiting for m_next_try. A read-only store is left out since its commit could write nothing.
    if (m_dirty_count > 0 && (m_file || m_status == PrefOpenStatus::Unavailable)) commit();
    // What is still dirty now is lost with the store. That covers a failed commit, changes to a
    // read-only store and blocked keys, which stay dirty even after a successful transaction.
    if (m_dirty_count > 0 && m_status != PrefOpenStatus::InMemory)
        m_log->error("Preference store " + m_path.string() + ": " + std::to_string(m_dirty_count) +
                     " changed keys could not be saved (" +
                     (m_problem.empty() ? std::string("unknown reason") : m_problem) + ")");
    m_file.reset();
}

bool PrefStore::is_persistent() const {
    return m_file != nullptr;
}

const PrefStore::Slot* PrefStore::find(std::string_view key) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

std::int32_t PrefStore::get_int(std::string_view key) const {
    const Slot* slot = find(key);
    const auto* value = slot ? std::get_if<std::int32_t>(&slot->value) : nullptr;
    return value ? *value : 0;
}

float PrefStore::get_float(std::string_view key) const {
    const Slot* slot = find(key);
    const auto* value = slot ? std::get_if<float>(&slot->value) : nullptr;
    return value ? *value : 0.0f;
}

const std::string& PrefStore::get_string(std::string_view key) const {
    const Slot* slot = find(key);
    const auto* value = slot ? std::get_if<std::string>(&slot->value) : nullptr;
    // Returned by reference for missing keys and other types, so it must outlive the call; a local
    // string would leave the caller with a dangling reference.
    static const std::string empty;
    return value ? *value : empty;
}

bool PrefStore::has_key(std::string_view key) const {
    return find(key) != nullptr;
}

std::optional<PrefType> PrefStore::type_of(std::string_view key) const {
    const Slot* slot = find(key);
    if (!slot) return std::nullopt;
    // Relies on PrefType listing its types in the order of the variant's alternatives: int at 0,
    // float at 1, string at 2, as the setters' in_place_index shows. Reordering one without the
    // other makes this report wrong types.
    return static_cast<PrefType>(slot->value.index());
}

// Counts a slot once however often it is written between commits. The dirty mark must be set
// before set_problem_of_unreadable() runs, because that scans the map for slots that are both
// dirty and unreadable.
void PrefStore::mark_dirty(Slot& slot) {
    if (slot.dirty) return;
    slot.dirty = true;
    ++m_dirty_count;
    if (slot.unreadable) {
        ++m_blocked_count;
        set_problem_of_unreadable();
    }
}

// The key must not be in the map yet: emplace would otherwise return the existing slot and drop
// the new value. The setters search first. An unreadable key may have no slot, so its mark is
// fetched from m_unreadable here, before mark_dirty() decides whether the change is blocked.
PrefStore::Slot& PrefStore::add_slot(std::string_view key, PrefValue value) {
    Slot& slot = m_values.emplace(std::string(key), Slot{std::move(value)}).first->second;
    slot.unreadable = !m_unreadable.empty() && m_unreadable.count(key) > 0;
    return slot;
}

std::vector<std::string> PrefStore::unreadable_keys() const {
    std::vector<std::string> keys;
    for (const auto& [key, unused] : m_unreadable)
        keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The player is told which saved values are kept as they are instead of being overwritten.
void PrefStore::set_problem_of_unreadable() {
    // With nothing blocked, any other problem text is left alone, and front() below is not called
    // on an empty list.
    if (m_blocked_count == 0) return;
    std::vector<std::string> blocked;
    for (const auto& [key, slot] : m_values)
        if (slot.dirty && slot.unreadable) blocked.push_back(key);
    std::sort(blocked.begin(), blocked.end());
    std::string text = "the saved value of \"" + escaped(blocked.front()) + "\"";
    if (blocked.size() > 1) text += " and " + std::to_string(blocked.size() - 1) + " more";
    m_problem = text + " cannot be read; it is kept as it is and progress for it is not saved";
}

// The comparison is with the value in memory, not the one in the file. Going from 1 to 2 and back
// to 1 before a commit therefore leaves the key dirty, and 1 is written again.
void PrefStore::set_int(std::string_view key, std::int32_t value) {
    if (const auto it = m_values.find(key); it != m_values.end()) {
        Slot& slot = it->second;
        if (const auto* held = std::get_if<std::int32_t>(&slot.value); held && *held == value)
            return;
        slot.value.emplace<std::int32_t>(value);
        mark_dirty(slot);
        return;
    }
    mark_dirty(add_slot(key, PrefValue(std::in_place_index<0>, value)));
}

void PrefStore::set_float(std::string_view key, float value) {
    if (const auto it = m_values.find(key); it != m_values.end()) {
        Slot& slot = it->second;
        // Compared by bits, so that 0.0 -> -0.0 is a change and an unchanged NaN is not.
        if (const auto* held = std::get_if<float>(&slot.value);
            held && std::bit_cast<std::uint32_t>(*held) == std::bit_cast<std::uint32_t>(value))
            return;
        slot.value.emplace<float>(value);
        mark_dirty(slot);
        return;
    }
    mark_dirty(add_slot(key, PrefValue(std::in_place_index<1>, value)));
}

void PrefStore::set_string(std::string_view key, std::string_view value) {
    if (const auto it = m_values.find(key); it != m_values.end()) {
        Slot& slot = it->second;
        if (auto* held = std::get_if<std::string>(&slot.value)) {
            if (*held == value) return;
            held->assign(value); // reuses the held capacity
        } else {
            slot.value.emplace<std::string>(value);
        }
        mark_dirty(slot);
        return;
    }
    mark_dirty(add_slot(key, PrefValue(std::in_place_index<2>, std::string(value))));
}

bool PrefStore::commit_now() {
    return commit();
}

bool PrefStore::commit_if_dirty() {
    if (m_dirty_count == 0) return true;
    if (m_dirty_count == m_blocked_count) return false; // nothing that may be written
    // The first test covers a file that is open but refuses commits, the second a file that could
    // not be opened. With an interval of 1 second, a failure at 10.0 s makes the frames before
    // 11.0 s return here without touching the disk.
    if ((m_failed_commits > 0 || m_status == PrefOpenStatus::Unavailable) &&
        Clock::now() < m_next_try)
        return false;
    return commit();
}

void PrefStore::try_reopen() {
    if (m_status != PrefOpenStatus::Unavailable || m_folder.empty()) return;
    PrefStoreSettings once = m_settings;
    // One attempt avoids the waits between tries, which would otherwise hold up the frame that
    // commits.
    once.open_attempts = 1;
    // A quiet log for the attempt: a store that stays out of reach is reported once, at open.
    Log quiet(64);
    PrefFileOpenResult opened = PrefFile::open(m_folder, quiet, once);
    // On either result the status stays Unavailable and the values in memory are untouched, so
    // later commits try again; only the reason shown to the player is updated.
    if (opened.state == PrefFileState::Failed || opened.state == PrefFileState::Newer) {
        if (!opened.problem.empty()) m_problem = std::move(opened.problem);
        return;
    }
    // The attempt succeeded, so what it logged, such as a damaged file being set aside, is passed
    // on to the real log.
    for (const LogEntry& line : quiet.entries())
        m_log->write(line.level, line.text);
    m_log->info("Preference store " + m_path.string() + " can be written again");
    adopt(std::move(opened), false);
}

bool PrefStore::commit() {
    // A commit logs, and the engine log commits before each line: a commit inside a commit
    // would open or write the file twice at once.
    if (m_committing) return false;
    m_committing = true;
    const bool ok = commit_once();
    m_committing = false;
    return ok;
}

bool PrefStore::commit_once() {
    if (m_status == PrefOpenStatus::InMemory) {
        // Nothing is written, but the marks are cleared so that pending_changes() falls to 0 as it
        // would after a real commit.
        if (m_dirty_count > 0) {
            for (auto& [key, slot] : m_values)
                slot.dirty = false;
            m_dirty_count = 0;
        }
        return true;
    }
    if (m_status == PrefOpenStatus::ReadOnly) return m_dirty_count == 0;
    if (m_dirty_count == 0) return true;
    // Only blocked keys are left, so this avoids an empty transaction and still reports that
    // something is unsaved.
    if (m_dirty_count == m_blocked_count) return false;
    if (!m_file) {
        try_reopen();
        // Still no file after the attempt, so the wait starts anew. When the reopen did succeed,
        // control falls through and the pending changes are written in this same commit.
        if (!m_file) {
            m_next_try =
                Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<float>(m_settings.retry_interval_seconds));
            return false;
        }
    }
    return write_pending();
}

// Needs an open m_file. The first step that fails clears ok, which ends the loop and skips the
// commit; failure then holds that step's error text.
bool PrefStore::write_pending() {
    std::string failure;
    bool ok = m_file->begin(failure);
    for (auto it = m_values.begin(); ok && it != m_values.end(); ++it)
        if (it->second.dirty && !it->second.unreadable)
            ok = m_file->put(it->first, it->second.value, failure);
    if (ok) ok = m_file->commit(failure);

    if (!ok) {
        // The transaction is undone as a whole; the in-memory values and their dirty marks stay,
        // so the next commit writes them all again.
        m_file->rollback();
        // Logs the first failure of a series and each change of its text: errors A, A, B give two
        // lines, not three.
        if (m_failed_commits == 0 || failure != m_last_failure)
            m_log->error("Preference store " + m_path.string() + ": commit of " +
                         std::to_string(m_dirty_count) + " changed keys failed (" + failure +
                         "); the changes are kept and the commit will be retried");
        ++m_failed_commits;
        // Must come before the next statement, which moves the text out of failure.
        m_problem = m_file->problem_of(failure);
        m_last_failure = std::move(failure);
        m_next_try =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<float>(m_settings.retry_interval_seconds));
        return false;
    }

    // Blocked slots were skipped by the loop above, so they keep their marks and the dirty count
    // falls to the blocked count. With 5 changed keys of which 2 are blocked, 3 are written, 2
    // stay pending and the result is false.
    for (auto& [key, slot] : m_values)
        if (!slot.unreadable) slot.dirty = false;
    m_dirty_count = m_blocked_count;
    // The order matters: the old reason is wiped first, then the message about blocked keys is put
    // back if there are any.
    m_problem.clear();
    set_problem_of_unreadable();
    if (m_failed_commits > 0) {
        m_log->info("Preference store " + m_path.string() + ": commit succeeded after " +
                    std::to_string(m_failed_commits) + " failed attempts");
        m_failed_commits = 0;
        m_last_failure.clear();
    }
    return m_blocked_count == 0;
}

std::vector<PrefEntry> PrefStore::entries() const {
    std::vector<PrefEntry> result;
    result.reserve(m_values.size());
    for (const auto& [key, slot] : m_values)
        result.push_back({key, slot.value});
    // The hash map has no useful order, so sorting makes the result the same for the same content.
    std::sort(result.begin(), result.end(),
              [](const PrefEntry& a, const PrefEntry& b) { return a.key < b.key; });
    return result;
}

std::string PrefStore::dump() const {
    return dump_entries(entries());
}

// Takes its own copy and sorts it, since the list may come from elsewhere than entries() and in
// any order.
std::string dump_entries(std::vector<PrefEntry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const PrefEntry& a, const PrefEntry& b) { return a.key < b.key; });
    std::string out;
    for (const PrefEntry& entry : entries) {
        // Escaping turns tabs and line breaks inside a key into visible text, so the raw tabs and
        // the newline added here remain clear separators.
        append_escaped(out, entry.key);
        out += '\t';
        out += pref_type_name(entry.type());
        out += '\t';
        append_value(out, entry.value);
        out += '\n';
    }
    return out;
}

} // namespace siren

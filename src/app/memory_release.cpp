#include "app/memory_release.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace siren {
namespace {

bool parse_hex(std::string_view text, std::uintptr_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
    return ec == std::errc() && end == text.data() + text.size();
}

// The next field of a maps line (fields are separated by blanks); empty at the end.
std::string_view next_field(std::string_view& line) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const std::size_t stop = line.find(' ');
    const std::string_view field = line.substr(0, stop);
    line.remove_prefix(stop == std::string_view::npos ? line.size() : stop);
    return field;
}

} // namespace

std::vector<CodeRange> code_ranges(std::string_view smaps, std::span<const std::string> libraries) {
    std::vector<CodeRange> out;
    bool candidate = false; // the mapping whose lines follow is wanted code, cleanliness unknown
    CodeRange current;
    while (!smaps.empty()) {
        const std::size_t nl = smaps.find('\n');
        std::string_view line = smaps.substr(0, nl);
        smaps.remove_prefix(nl == std::string_view::npos ? smaps.size() : nl + 1);
        const std::string_view first = next_field(line);
        if (first == "Private_Dirty:") {
            const std::string_view kb = next_field(line);
            if (candidate && kb == "0") out.push_back(current);
            candidate = false;
            continue;
        }
        const std::size_t dash = first.find('-');
        if (dash == std::string_view::npos || first.back() == ':') continue; // another field
        // A mapping's header: address perms offset dev inode path
        candidate = false;
        const std::string_view perms = next_field(line);
        for (int i = 0; i < 3; ++i)
            next_field(line);
        const std::size_t path_start = line.find_first_not_of(' ');
        if (path_start == std::string_view::npos || perms != "r-xp") continue;
        const std::string_view path = line.substr(path_start);
        if (path.front() != '/') continue; // anonymous or special ([vdso], [heap]...)
        const std::string_view file = path.substr(path.rfind('/') + 1);
        bool wanted = false;
        for (const std::string& name : libraries)
            wanted = wanted || (!name.empty() && file.find(name) != std::string_view::npos);
        CodeRange r;
        if (!wanted || !parse_hex(first.substr(0, dash), r.begin) ||
            !parse_hex(first.substr(dash + 1), r.end) || r.end <= r.begin)
            continue;
        current = r;
        candidate = true;
    }
    return out;
}

std::size_t release_settled_memory(std::span<const std::string> libraries) {
    malloc_trim(0);
    if (libraries.empty()) return 0;
    std::ifstream in("/proc/self/smaps");
    if (!in) return 0;
    const std::string smaps{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t dropped = 0;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    for (const CodeRange& r : code_ranges(smaps, libraries)) {
        if (page == 0 || r.begin % page != 0) continue;
        // A private read-only file mapping that was never written: its pages come back from
        // the file when they are next executed, unchanged.
        if (madvise(reinterpret_cast<void*>(r.begin), r.end - r.begin, MADV_DONTNEED) == 0)
            dropped += r.end - r.begin;
    }
    return dropped;
}

bool MemoryReleaser::after_frame(int scene_generation, bool drawn) {
    if (scene_generation != m_generation) {
        m_generation = scene_generation;
        m_drawn = 0;
        m_released = false;
    }
    if (m_released || !drawn) return false;
    if (++m_drawn < m_settings.settle_frames) return false;
    m_released = true;
    m_last_code_bytes = release_settled_memory(m_settings.code_libraries);
    return true;
}

} // namespace siren

#include "app/memory_release.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace siren {

namespace memory_release_detail {

bool parse_range(std::string_view text, CodeRange& out) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return false;
    auto hex = [](std::string_view t, std::uintptr_t& v) {
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 16);
        return !t.empty() && ec == std::errc() && end == t.data() + t.size();
    };
    return hex(text.substr(0, dash), out.begin) && hex(text.substr(dash + 1), out.end) &&
           out.end > out.begin;
}

// The next blank-separated field of a line; empty at the end.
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

} // namespace memory_release_detail

namespace {

bool wanted(std::string_view path, std::span<const std::string> libraries) {
    const std::string_view file = path.substr(path.rfind('/') + 1);
    for (const std::string& name : libraries)
        if (!name.empty() && file.find(name) != std::string_view::npos) return true;
    return false;
}

// Reads a /proc file into `buffer` (grown when it is too small); the text read.
std::string_view read_proc(const char* path, std::vector<char>& buffer) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::size_t used = 0;
    for (;;) {
        if (used == buffer.size()) buffer.resize(std::max<std::size_t>(buffer.size() * 2, 65536));
        const ssize_t n = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (n <= 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return {buffer.data(), used};
}

} // namespace

std::vector<CodeRange> code_ranges(std::string_view smaps, std::span<const std::string> libraries) {
    using namespace memory_release_detail;
    std::vector<CodeRange> out;
    bool candidate = false; // the mapping whose lines follow is wanted code, cleanliness unknown
    CodeRange current;
    while (!smaps.empty()) {
        const std::size_t nl = smaps.find('\n');
        std::string_view line = smaps.substr(0, nl);
        smaps.remove_prefix(nl == std::string_view::npos ? smaps.size() : nl + 1);
        std::string_view rest = line;
        const std::string_view first = next_field(rest);
        if (first == "Private_Dirty:") {
            if (candidate && next_field(rest) == "0") out.push_back(current);
            candidate = false;
            continue;
        }
        if (first.empty() || first.back() == ':') continue; // another field of the mapping
        candidate = false; // a header (or a line that does not parse) ends the mapping before
        for_each_code_mapping(line, [&](CodeRange r, std::string_view path) {
            if (!wanted(path, libraries)) return;
            current = r;
            candidate = true;
        });
    }
    return out;
}

bool MemoryReleaser::after_frame(int scene_generation, bool drawn, double now_seconds) {
    if (scene_generation != m_generation) {
        m_generation = scene_generation;
        m_drawn = 0;
        m_settled = false;
    }
    if (!drawn) return false;
#ifdef __EMSCRIPTEN__
    // In the browser the WebAssembly heap only grows and no code pages are ours to drop.
    return false;
#endif
    if (!m_settled) {
        if (++m_drawn < m_settings.settle_frames) return false;
        m_settled = true;
#ifndef __EMSCRIPTEN__
        malloc_trim(0);
#endif
        if (!m_scanned && !m_settings.code_libraries.empty()) {
            m_scanned = true;
            std::ifstream in("/proc/self/smaps");
            const std::string smaps{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
            m_code = code_ranges(smaps, m_settings.code_libraries);
            m_maps.resize(smaps.size() / 4 + 65536); // maps is a small part of smaps
        }
    } else if (m_settings.repeat_seconds <= 0.0 ||
               now_seconds - m_last_release < m_settings.repeat_seconds) {
        return false;
    }
    m_last_release = now_seconds;
    m_last_code_bytes = drop_code();
    return true;
}

std::size_t MemoryReleaser::drop_code() {
    if (m_code.empty()) return 0;
    const std::string_view maps = read_proc("/proc/self/maps", m_maps);
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::size_t dropped = 0;
    // Only a mapping that is still there as it was found: the same range, read-only code.
    for_each_code_mapping(maps, [&](CodeRange r, std::string_view) {
        bool known = false;
        for (const CodeRange& c : m_code)
            known = known || c == r;
        if (!known || page == 0 || r.begin % page != 0) return;
        // A private read-only file mapping never written: its pages come back from the file
        // when they are next executed, unchanged.
        if (madvise(reinterpret_cast<void*>(r.begin), r.end - r.begin, MADV_DONTNEED) == 0)
            dropped += r.end - r.begin;
    });
    return dropped;
}

} // namespace siren

#pragma once
// Giving memory back to the system once a scene has settled. A new scene's first frames build
// its shader programs (on a software rasteriser every program and pipeline state is compiled
// by LLVM) and free its build scratch; after that the heap holds free pages, and the shader
// compiler's library holds resident code pages that its start-up touched once (its global
// constructors are spread over nearly all of its 100 MB of code) and that a compile mostly
// does not need again. Both are given back: free heap pages with malloc_trim, code pages by
// dropping them from the process's page tables. Code pages are read-only copies of the file,
// so the kernel brings back, from the page cache, any page that is executed again (a later
// compile brings back a few MB; the frames themselves do not run the compiler at all).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace siren {

struct MemoryReleaseSettings {
    /// Drawn frames after a scene change before its pages are given back: a scene's programs
    /// are compiled while its first frames are drawn.
    int settle_frames = 30;
    /// Seconds after which code pages brought back by later compiles (a new pipeline state, the
    /// idle render scale) are dropped again, while frames are drawn. 0 or less: never.
    double repeat_seconds = 10.0;
    /// Libraries (a part of the file name) whose resident code pages are dropped. Only code
    /// that runs once in a while belongs here: a page dropped and executed every frame would
    /// be brought back every frame.
    std::vector<std::string> code_libraries = {"libLLVM"};
};

/// An address range of a mapping in /proc/self/smaps or /proc/self/maps.
struct CodeRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    friend bool operator==(const CodeRange&, const CodeRange&) = default;
};

/// The read-only executable, file-backed mappings of `smaps` (the text of /proc/PID/smaps)
/// whose file name contains one of `libraries` and that hold no private dirty page (no page
/// was ever written, so each equals the file). Writable or non-executable mappings (data,
/// relocated tables) are never listed, nor a mapping whose Private_Dirty line is missing;
/// lines that do not parse are skipped.
std::vector<CodeRange> code_ranges(std::string_view smaps, std::span<const std::string> libraries);

/// Calls f(range) for every read-only executable, file-backed mapping of `maps` (the text of
/// /proc/PID/maps, or of smaps). Allocates nothing.
template <class F> void for_each_code_mapping(std::string_view maps, F&& f);

/// Counts drawn frames after each scene change and gives memory back once per scene, when
/// `settle_frames` of its frames have been drawn, then drops the code pages again every
/// `repeat_seconds`. The first release reads /proc/self/smaps (some milliseconds) to find the
/// clean code mappings; later ones read only /proc/self/maps and allocate nothing. Main
/// thread only.
class MemoryReleaser {
public:
    explicit MemoryReleaser(MemoryReleaseSettings settings = {})
        : m_settings(std::move(settings)) {}
    /// Called after every frame with the engine's scene generation, whether the frame was drawn
    /// and a steady clock in seconds. Returns true on a frame that released memory.
    bool after_frame(int scene_generation, bool drawn, double now_seconds);
    /// Bytes of code address space dropped by the last release (not all of it was resident).
    std::size_t last_code_bytes() const { return m_last_code_bytes; }
    /// The clean code mappings found by the first release.
    const std::vector<CodeRange>& code() const { return m_code; }

private:
    std::size_t drop_code();

    MemoryReleaseSettings m_settings;
    int m_generation = -1;
    int m_drawn = 0;
    bool m_settled = false;
    bool m_scanned = false;
    double m_last_release = 0.0;
    std::size_t m_last_code_bytes = 0;
    std::vector<CodeRange> m_code;
    std::vector<char> m_maps; // read buffer for /proc/self/maps, sized at the first release
};

namespace memory_release_detail {
bool parse_range(std::string_view text, CodeRange& out);
std::string_view next_field(std::string_view& line);
} // namespace memory_release_detail

template <class F> void for_each_code_mapping(std::string_view maps, F&& f) {
    using namespace memory_release_detail;
    while (!maps.empty()) {
        const std::size_t nl = maps.find('\n');
        std::string_view line = maps.substr(0, nl);
        maps.remove_prefix(nl == std::string_view::npos ? maps.size() : nl + 1);
        const std::string_view first = next_field(line);
        CodeRange r;
        if (first.empty() || first.back() == ':' || !parse_range(first, r)) continue;
        // address perms offset dev inode path
        const std::string_view perms = next_field(line);
        for (int i = 0; i < 3; ++i)
            next_field(line);
        const std::size_t path_start = line.find_first_not_of(' ');
        if (perms != "r-xp" || path_start == std::string_view::npos) continue;
        const std::string_view path = line.substr(path_start);
        if (path.front() != '/') continue; // anonymous or special ([vdso], [heap]...)
        f(r, path);
    }
}

} // namespace siren

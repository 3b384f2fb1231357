#pragma once
// Giving memory back to the system once a scene has settled. A new scene's first frames build
// its shader programs (on a software rasteriser every program and pipeline state is compiled
// by LLVM) and free its build scratch; after that the heap holds free pages, and the shader
// compiler's library holds resident code pages that its start-up touched once (its global
// constructors are spread over nearly all of its 100 MB of code) and that later compiles
// mostly do not need. Both are given back: free heap pages with malloc_trim, code pages by
// dropping them from the process's page tables. Code pages are read-only copies of the file,
// so the kernel brings back, from the page cache, any page that is executed again.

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
    /// Libraries (a part of the file name) whose resident code pages are dropped. Only code
    /// that runs once in a while belongs here: a page dropped and executed every frame would
    /// be brought back every frame.
    std::vector<std::string> code_libraries = {"libLLVM"};
};

/// An address range of a mapping in /proc/self/smaps.
struct CodeRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

/// The read-only executable, file-backed mappings of `smaps` (the text of /proc/PID/smaps)
/// whose file name contains one of `libraries` and that hold no private dirty page (no page
/// was ever written, so each equals the file). Writable or non-executable mappings (data,
/// relocated tables) are never listed, nor a mapping whose Private_Dirty line is missing;
/// lines that do not parse are skipped.
std::vector<CodeRange> code_ranges(std::string_view smaps, std::span<const std::string> libraries);

/// Drops the resident code pages of `libraries` from this process and gives free heap pages
/// back. Returns the bytes of address space whose pages were dropped (not all of it was
/// resident). Never fails the caller: what cannot be read or dropped is left as it is.
std::size_t release_settled_memory(std::span<const std::string> libraries);

/// Counts drawn frames after each scene change and releases memory once per scene, when
/// `settle_frames` of its frames have been drawn. Main thread only.
class MemoryReleaser {
public:
    explicit MemoryReleaser(MemoryReleaseSettings settings = {}) : m_settings(std::move(settings)) {}
    /// Called after every frame with the engine's scene generation and whether the frame was
    /// drawn. Returns true on the frame that released memory.
    bool after_frame(int scene_generation, bool drawn);
    /// Bytes of code address space dropped by the last release.
    std::size_t last_code_bytes() const { return m_last_code_bytes; }

private:
    MemoryReleaseSettings m_settings;
    int m_generation = -1;
    int m_drawn = 0;
    bool m_released = false;
    std::size_t m_last_code_bytes = 0;
};

} // namespace siren

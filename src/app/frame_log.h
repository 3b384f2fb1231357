#pragma once
// A log of buffer swaps for performance runs: the wall-clock time of every swap, and named
// marks with the process's CPU time and resident memory at that moment. Times are kept in
// memory (storage reserved up front, so logging a frame does not allocate) and written as
// text when the log is saved:
//
//   # clock realtime            the times below are seconds since 1970 (CLOCK_REALTIME)
//   f TIME [ALLOCS]             one swap; ALLOCS: the process's heap allocations so far, when
//                               the executable counts them (see count_allocations_with)
//   m NAME TIME CPU RSS_KB      a mark: process CPU seconds, resident memory in KiB
//
// The scene changes are marked by themselves ("scene:NAME"), so a reader can find the first
// frame of the menu without a script.

#include <string>
#include <vector>

namespace siren {

class FrameLog {
public:
    /// A log that keeps room for `reserve_frames` swaps before it has to grow.
    explicit FrameLog(std::size_t reserve_frames = 1u << 17);

    /// Records one buffer swap now.
    void swap();
    /// Records a named mark now (CPU time and resident memory are read at this moment).
    void mark(std::string name);
    /// Marks "scene:NAME" when `scene_generation` differs from the last one seen.
    void note_scene(int scene_generation, const std::string& scene_name);

    std::size_t frame_count() const { return m_frames.size(); }
    /// Writes the log to `path`; false (and why) when the file cannot be written.
    bool save(const std::string& path, std::string* error = nullptr) const;

    /// Seconds since 1970, the clock of the log.
    static double now();
    /// The executable's count of heap allocations so far (all threads): with one, every swap
    /// carries the count, so a reader sees what each frame allocated. None: swaps carry no count.
    using AllocationCounter = long long (*)();
    static void count_allocations_with(AllocationCounter counter);

    /// CPU seconds of the whole process (all threads).
    static double process_cpu_seconds();
    /// Resident memory of the process in KiB, 0 when it cannot be read.
    static long resident_kib();

private:
    struct Mark {
        std::string name;
        double time;
        double cpu;
        long rss_kib;
    };
    struct Frame {
        double time;
        long long allocations; ///< -1 when not counted
    };
    std::vector<Frame> m_frames;
    std::vector<Mark> m_marks;
    int m_scene_generation = -1;
};

} // namespace siren

/*
 * Records frame times and named marks in two separate lists and merges them into one text timeline
 * on save; no file is written before that. Both lists are appended in the order of the calls, and
 * the merge relies on their times rising. The allocation counter is shared by all logs in the
 * process.
 */
#include "app/frame_log.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <unistd.h>

namespace siren {

namespace {
FrameLog::AllocationCounter g_allocation_counter = nullptr;
} // namespace

void FrameLog::count_allocations_with(AllocationCounter counter) {
    g_allocation_counter = counter;
}

FrameLog::FrameLog(std::size_t reserve_frames) {
    m_frames.reserve(reserve_frames);
    m_marks.reserve(64);
}

double FrameLog::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double FrameLog::process_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

long FrameLog::resident_kib() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long size = 0, resident = 0;
    // The first two fields are total and resident size in pages, hence the conversion below: 500
    // pages of 4096 bytes give 500 * 4 = 2000 KiB.
    const int n = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    if (n != 2) return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void FrameLog::swap() {
    // The -1 tells save to leave the count out of this line.
    m_frames.push_back({now(), g_allocation_counter ? g_allocation_counter() : -1});
}

void FrameLog::mark(std::string name) {
    // Braced initialisers run left to right, so the time is taken before the slower read of the
    // memory figure.
    m_marks.push_back({std::move(name), now(), process_cpu_seconds(), resident_kib()});
}

void FrameLog::note_scene(int scene_generation, const std::string& scene_name) {
    // The generation decides, not the name, so reloading the same scene under a new generation is
    // marked again.
    if (scene_generation == m_scene_generation) return;
    m_scene_generation = scene_generation;
    mark("scene:" + scene_name);
}

bool FrameLog::save(const std::string& path, std::string* error) const {
    std::ofstream out(path, std::ios::trunc);
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    // Marks and frames interleaved in time order, so the file reads as a timeline.
    out << "# clock realtime\n";
    char line[160];
    std::size_t m = 0;
    for (const Frame& f : m_frames) {
        // m carries over between frames, so each mark is written once. Marks at 1.0 and 2.5 with
        // frames at 2.0 and 3.0 come out as m, f, m, f; on equal times the mark goes first.
        for (; m < m_marks.size() && m_marks[m].time <= f.time; ++m) {
            std::snprintf(line, sizeof line, " %.6f %.6f %ld\n", m_marks[m].time, m_marks[m].cpu,
                          m_marks[m].rss_kib);
            // The name bypasses the fixed buffer, so a long one is not cut.
            out << "m " << m_marks[m].name << line;
        }
        if (f.allocations >= 0)
            std::snprintf(line, sizeof line, "f %.6f %lld\n", f.time, f.allocations);
        else
            std::snprintf(line, sizeof line, "f %.6f\n", f.time);
        out << line;
    }
    // Writes the marks made after the last frame, or all of them when no frame was recorded.
    for (; m < m_marks.size(); ++m) {
        std::snprintf(line, sizeof line, " %.6f %.6f %ld\n", m_marks[m].time, m_marks[m].cpu,
                      m_marks[m].rss_kib);
        out << "m " << m_marks[m].name << line;
    }
    // Flushing first lets a failed write, such as on a full disk, show in the stream state tested
    // next.
    out.flush();
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace siren

// Giving memory back once a scene has settled: which mappings count as droppable code, that
// dropping a library's code pages leaves it working, and when the release happens.

#include "app/memory_release.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace siren {
namespace {

// A mapping as /proc/PID/smaps shows it: the header line, then its fields.
std::string mapping(const std::string& header, const std::string& private_dirty = "0") {
    std::string text = header + "\n";
    text += "Size:               1024 kB\nRss:                 512 kB\n";
    if (!private_dirty.empty()) text += "Private_Dirty:      " + private_dirty + " kB\n";
    text += "VmFlags: rd ex mr mw me\n";
    return text;
}

TEST(MemoryRelease, OnlyCleanExecutableFileMappingsOfTheNamedLibrariesAreCode) {
    const std::string llvm = " 00000000 fe:00 332525    /usr/lib/x86_64-linux-gnu/libLLVM-15.so.1";
    const std::string smaps =
        mapping("7f0000000000-7f0000100000 r--p" + llvm, "8292") + // relocated tables
        mapping("7f0000100000-7f0000900000 r-xp" + llvm) +         // its code: taken
        mapping("7f0000900000-7f0000a00000 r-xp" + llvm, "4") +    // code written to
        mapping("7f0000a00000-7f0000b00000 rw-p" + llvm, "64") +   // its data
        mapping("7f0000b00000-7f0000c00000 r-xp 00000000 fe:00 1 /usr/lib/libc.so.6") +
        mapping("7f0000c00000-7f0000d00000 r-xp 00000000 00:00 0") + // anonymous code (a JIT)
        mapping("7ffd00000000-7ffd00002000 r-xp 00000000 00:00 0   [vdso]") +
        mapping("7f0000d00000-7f0000e00000 r-xp" + llvm, "") + // no Private_Dirty line: unknown
        mapping("zz-7f0000f00000 r-xp" + llvm) +               // a header that does not parse
        mapping("7f0000f00000-7f0000e00000 r-xp" + llvm) +     // an empty range
        mapping(
            "7f0001000000-7f0001200000 r-xp 00001000 fe:00 9 /opt/llvm/libLLVM.so.17 (deleted)");
    const std::vector<std::string> libraries = {"libLLVM"};
    const std::vector<CodeRange> found = code_ranges(smaps, libraries);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].begin, 0x7f0000100000u);
    EXPECT_EQ(found[0].end, 0x7f0000900000u);
    EXPECT_EQ(found[1].begin, 0x7f0001000000u);
    EXPECT_EQ(found[1].end, 0x7f0001200000u);

    EXPECT_TRUE(code_ranges(smaps, std::vector<std::string>{}).empty());
    EXPECT_TRUE(code_ranges(smaps, std::vector<std::string>{""}).empty());
    EXPECT_TRUE(code_ranges("", libraries).empty());
    EXPECT_TRUE(code_ranges("garbage\nwithout\nheaders", libraries).empty());
}

std::string own_smaps() {
    std::ifstream in("/proc/self/smaps");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Resident kB of the executable mappings whose file name contains `name`.
long resident_code_kb(const std::string& name) {
    const std::string smaps = own_smaps();
    long total = 0;
    bool inside = false;
    std::size_t at = 0;
    while (at < smaps.size()) {
        const std::size_t nl = smaps.find('\n', at);
        const std::string line = smaps.substr(at, nl - at);
        at = nl == std::string::npos ? smaps.size() : nl + 1;
        if (line.find(" r-xp ") != std::string::npos)
            inside = line.find(name) != std::string::npos;
        else if (line.find("-") != std::string::npos && line.find(" kB") == std::string::npos)
            inside = false;
        else if (inside && line.rfind("Rss:", 0) == 0)
            total += std::stol(line.substr(4));
    }
    return total;
}

TEST(MemoryRelease, DroppedCodePagesLeaveTheResidentSetAndComeBackWhenRun) {
    MemoryReleaser releaser(
        MemoryReleaseSettings{.settle_frames = 1, .code_libraries = {"libstdc++"}});
    // Run plenty of the library so that its pages are resident.
    std::vector<std::string> words;
    for (int i = 0; i < 2000; ++i)
        words.push_back(std::to_string(i * 7919 % 1000));
    std::sort(words.begin(), words.end());
    const long before = resident_code_kb("libstdc++");
    ASSERT_GT(before, 0) << "the test runs with a shared libstdc++";

    ASSERT_TRUE(releaser.after_frame(1, true, 0.0));
    EXPECT_FALSE(releaser.code().empty());
    EXPECT_GT(releaser.last_code_bytes(), 0u);
    const long after = resident_code_kb("libstdc++");
    EXPECT_LT(after, before);

    // The library still works: its code comes back from the file as it runs.
    std::string joined;
    for (const std::string& w : words)
        joined += w;
    EXPECT_EQ(std::to_string(123456), "123456");
    EXPECT_EQ(joined.size(), 5780u); // 0..999 twice each
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
    // Dropped again after the repeat time, with the same mappings.
    EXPECT_FALSE(releaser.after_frame(1, true, 5.0));
    EXPECT_TRUE(releaser.after_frame(1, true, 10.0));
    EXPECT_GT(releaser.last_code_bytes(), 0u);
}

TEST(MemoryRelease, ReleasesOnceASceneHasDrawnItsSettleFramesThenAtTheRepeatTime) {
    MemoryReleaser releaser(
        MemoryReleaseSettings{.settle_frames = 3, .repeat_seconds = 10.0, .code_libraries = {}});
    struct Step {
        int generation;
        bool drawn;
        double now;
        bool releases;
    };
    const Step steps[] = {
        {1, true, 0.0, false},  {1, false, 0.1, false},
        {1, true, 0.2, false}, // left out: not counted
        {1, true, 0.3, true},   {1, true, 0.4, false},
        {1, true, 10.2, false}, // once per scene...
        {1, true, 10.3, true},  {1, false, 20.4, false},
        {1, true, 20.5, true}, // ...then every 10 s drawn
        {2, true, 20.6, false}, {2, true, 20.7, false},
        {3, true, 20.8, false}, // a new scene starts again
        {3, true, 20.9, false}, {3, true, 21.0, true},
        {3, true, 22.0, false},
    };
    int i = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(releaser.after_frame(s.generation, s.drawn, s.now), s.releases) << "step " << i;
        ++i;
    }
    EXPECT_TRUE(releaser.code().empty()) << "no library named: nothing is looked up";
}

} // namespace
} // namespace siren

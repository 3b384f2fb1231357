#include "platform/render/software_gl.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>

namespace siren {
namespace {

// llvmpipe's thread count: one more than the CPUs the process may run on, and a count the
// environment already gives is kept.
TEST(SoftwareGl, RasteriserThreadsAreTheUsableCpusPlusOneUnlessSetAlready) {
    const char* before = std::getenv("LP_NUM_THREADS");
    const std::string saved = before ? before : "";

    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const int cpus = CPU_COUNT(&set);
    ::unsetenv("LP_NUM_THREADS");
    set_software_rasteriser_threads();
    const char* chosen = std::getenv("LP_NUM_THREADS");
    if (cpus < 2) {
        EXPECT_EQ(chosen, nullptr) << "one core: left to the driver";
    } else {
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(std::string(chosen), std::to_string(cpus + 1));
    }

    ::setenv("LP_NUM_THREADS", "5", 1);
    set_software_rasteriser_threads();
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "5");

    if (before)
        ::setenv("LP_NUM_THREADS", saved.c_str(), 1);
    else
        ::unsetenv("LP_NUM_THREADS");
}

} // namespace
} // namespace siren

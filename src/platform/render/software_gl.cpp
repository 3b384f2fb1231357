#include "platform/render/software_gl.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <cstdlib>
#include <sched.h>
#include <string>
#endif

namespace siren {

void set_software_rasteriser_threads() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (std::getenv("LP_NUM_THREADS")) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return;
    const int cpus = CPU_COUNT(&set);
    // One core alone: llvmpipe's threads would only take turns with the drawing thread.
    if (cpus < 2) return;
    ::setenv("LP_NUM_THREADS", std::to_string(cpus + 1).c_str(), 0);
#endif
}

} // namespace siren

// Sanitizer settings for the test programs that open a real window (link this file into them).
//
// Under LeakSanitizer: SDL terminates its EGL or GLX display when its video stops, and Mesa then
// unloads its driver library, so what the driver still pointed at from its own globals is
// reported as leaked from an "unknown module". Keeping Mesa's software driver loaded for the
// whole process leaves only real leaks to report. libdbus, which SDL starts on X11, keeps a
// buffer for the life of the process; that one is known and suppressed.
//
// With an EGL display under X (xvfb-run), LeakSanitizer's own tracer crashes on Mesa's llvmpipe
// threads at exit, and ALSA's plugins, loaded and unloaded by SDL, leave the same "unknown
// module" reports. Leaks are still looked for in every other suite (the same game code runs
// leak-checked headless); here AddressSanitizer and UBSan keep watching the window and GL paths.

#include <dlfcn.h>

namespace {
[[maybe_unused]] void* const g_driver_kept_loaded =
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
} // namespace

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

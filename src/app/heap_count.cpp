/*
 * Replaces global operator new and delete with malloc and free, adding one to a shared counter per
 * request. Builds under the address or thread sanitizer omit the replacements and report -1.
 */
#include "app/heap_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SIREN_COUNT_HEAP 0
#else
#define SIREN_COUNT_HEAP 1
#endif

#if SIREN_COUNT_HEAP
namespace {
std::atomic<long long> g_allocations{0};

void* counted(std::size_t size) {
    // Relaxed order suffices because no other data depends on the count; failed requests are
    // counted too.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory here.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
} // namespace

long long siren::counted_heap_allocations() {
    return g_allocations.load(std::memory_order_relaxed);
}

// These replacements are the global allocator of the executable: free() is the right match for
// their malloc(), which GCC cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    return counted(size);
}
void* operator new[](std::size_t size) {
    return counted(size);
}
// Repeats the work of counted(), whose throw would end the program inside a noexcept function.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
// Forwards without counting, so the request adds one, not two.
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept {
    return operator new(size, t);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
#else
long long siren::counted_heap_allocations() {
    return -1;
}
#endif

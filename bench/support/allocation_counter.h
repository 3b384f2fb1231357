#pragma once
// Counts the executable's heap allocations through operator new, for the benchmarks' figures of
// allocations per frame or per read. Add ${SIREN_ALLOCATION_COUNTER} (the game's own counting
// operator new, src/app/heap_count.cpp) to the benchmark's sources.

#include "app/heap_count.h"

namespace siren::bench {

/// operator new calls so far, all threads.
inline long long heap_allocations() {
    return counted_heap_allocations();
}

} // namespace siren::bench

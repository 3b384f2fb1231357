#pragma once
// Counts the executable's heap allocations through operator new, for the benchmarks' figures of
// allocations per frame or per read. Link allocation_counter.cpp into the benchmark.

namespace siren::bench {

/// operator new calls so far, all threads.
long long heap_allocations();

} // namespace siren::bench
